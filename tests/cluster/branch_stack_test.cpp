// The branch stack on its own: what an entry saves and writes back, and its nine places.
#include "cluster_fixture.h"

#include "cluster/branch_stack.h"
#include "registry/variable_registry.h"

namespace {

class Stack : public ClusterTest {};

TEST_F(Stack, PopWritesBackWhatPushSaved) {
    SetVariable(TsNetAddress, RomBytes(kSwitch));
    // Two bytes each for method and mask, to show that only the first one is kept.
    SetVariable(AccessMethod, {5, 0});
    SetVariable(ChannelMask, {0x01, 0x02});
    ASSERT_EQ(BranchStackPush(), 1);
    EXPECT_EQ(BranchStack.count, 1);

    // Two variables are cleared and one is changed, so the pop has to bring back missing values as
    // well as replace a present one.
    ClearVariable(TsNetAddress);
    SetVariable(AccessMethod, {8});
    ClearVariable(ChannelMask);
    ASSERT_EQ(BranchStackPop(), 1);
    EXPECT_EQ(BranchStack.count, 0);
    EXPECT_EQ(Variable(TsNetAddress), RomBytes(kSwitch));
    EXPECT_EQ(Variable(AccessMethod), Bytes{5}) << "one byte saved and written back";
    EXPECT_EQ(Variable(ChannelMask), Bytes{0x01});
}

TEST_F(Stack, AVariableWithoutValueLeavesItsPartOfTheEntryAsItWas) {
    // Expecting zeros relies on the reset in SetUp wiping the entries and not just the count.
    ASSERT_EQ(BranchStackPush(), 1); // nothing stored yet: zero bytes
    ASSERT_EQ(BranchStackPop(), 1);
    EXPECT_EQ(Variable(TsNetAddress), Bytes(8, 0));
    EXPECT_EQ(Variable(AccessMethod), Bytes{0});
    EXPECT_EQ(Variable(ChannelMask), Bytes{0});

    SetVariable(TsNetAddress, RomBytes(kCoupler));
    SetVariable(AccessMethod, {8});
    SetVariable(ChannelMask, {3});
    // Each push here is popped before the next, so all three use the same entry, and a pop leaves
    // its bytes in place.
    ASSERT_EQ(BranchStackPush(), 1);
    ASSERT_EQ(BranchStackPop(), 1);
    // A shorter address and no mask: the rest of the entry keeps the coupler's bytes.
    SetVariable(TsNetAddress, {0x12, 0x02});
    ClearVariable(AccessMethod);
    ClearVariable(ChannelMask);
    ASSERT_EQ(BranchStackPush(), 1);
    ASSERT_EQ(BranchStackPop(), 1);
    // Bytes 0 and 1 come from the short address, 2 to 7 from the coupler, and the pop writes all
    // eight.
    Bytes expected = RomBytes(kCoupler);
    expected[0] = 0x12;
    expected[1] = 0x02;
    EXPECT_EQ(Variable(TsNetAddress), expected);
    EXPECT_EQ(Variable(AccessMethod), Bytes{8});
    EXPECT_EQ(Variable(ChannelMask), Bytes{3});
}

TEST_F(Stack, HoldsNineEntriesAndPopsThemInReverse) {
    for (int i = 0; i < kBranchStackCapacity; ++i) {
        // The method doubles as the entry's number: 0 to 8 go in, 8 to 0 must come out.
        SetVariable(AccessMethod, {static_cast<std::uint8_t>(i)});
        ASSERT_EQ(BranchStackPush(), 1) << i;
    }
    // No entry holds 99, so the first pop giving 8 shows that the refused push overwrote nothing.
    SetVariable(AccessMethod, {99});
    EXPECT_EQ(BranchStackPush(), 0);
    EXPECT_EQ(BranchStack.count, 9);
    for (int i = kBranchStackCapacity - 1; i >= 0; --i) {
        ASSERT_EQ(BranchStackPop(), 1);
        EXPECT_EQ(Variable(AccessMethod), Bytes{static_cast<std::uint8_t>(i)});
    }
    SetVariable(AccessMethod, {42});
    EXPECT_EQ(BranchStackPop(), 0);
    EXPECT_EQ(BranchStack.count, 0);
    EXPECT_EQ(Variable(AccessMethod), Bytes{42}) << "an empty pop writes nothing";
}

} // namespace
