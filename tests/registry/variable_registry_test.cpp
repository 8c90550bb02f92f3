/*
 * Checks a global table that maps descriptor codes to stored variables or to group handlers.
 * Variables live in buffers whose first byte is the length and whose value follows; group rows
 * have no buffer and take a handler instead. The tests go through allocation, writing, reading,
 * clearing and binding, and compare the results with the table's own bytes. As the table is shared
 * by the whole process, tests that release buffers or bind handlers have to put it back, and the
 * fixture allocates and clears around each of its tests.
 */
#include "registry/variable_registry.h"

#include <vector>

#include <gtest/gtest.h>

#include "registry/group_binding.h"
#include "registry/registry_test_support.h"

namespace {

// Each test starts with every buffer allocated and empty, and the group rows as at start.
class Registry : public ::testing::Test {
  protected:
    // Allocating again is harmless when the buffers exist, and it is needed before anything can be
    // stored when they do not.
    void SetUp() override {
        AllocateVariableBuffers();
        ClearVariableRegistryForTests();
    }
    void TearDown() override { ClearVariableRegistryForTests(); }

    static int Write(DescriptorCode code, const std::vector<std::uint8_t>& bytes) {
        return WriteVariable(code, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Returns just the bytes copied, after checking that nothing else was touched. The buffer has
    // four more bytes than ReadVariable is told of, all set to 0xEE, and each byte from the
    // returned count on must still hold that. The extra bytes also allow a negative size: -3 still
    // gives a buffer of one byte.
    static std::vector<std::uint8_t> Read(DescriptorCode code, int dstSize) {
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(dstSize) + 4, 0xEE);
        int n = ReadVariable(code, dst.data(), dstSize);
        for (std::size_t i = static_cast<std::size_t>(n); i < dst.size(); ++i) {
            EXPECT_EQ(dst[i], 0xEE) << "written past the copied bytes at " << i;
        }
        dst.resize(static_cast<std::size_t>(n));
        return dst;
    }
};

// The fixed result lets a test recognise a call made through the table.
int CountingHandler(int, int) {
    return 7;
}

} // namespace

TEST(VariableRegistryTable, RowsInTableOrder) {
    struct Row {
        DescriptorCode code;
        int maxLength;
        int flags;
        bool groupRow; // takes a handler at start-up
    };
    // The order is part of what is checked. Group rows have length 0 and flags made of CallAtStart
    // (4) and CallAtEnd (8), so 0x0C is both and 0x08 only the end; variables carry VariableRow
    // (3).
    const Row rows[kRegistryRows] = {
        {0x2A80, 0, 0x0C, true},    {0x2B80, 0, 0x08, true},    {0x2C80, 0, 0x08, true},
        {0x2D80, 0, 0x0C, true},    {0xCFC2, 0, 0x08, true},    {0x1402, 4, 0x03, false},
        {0x1502, 4, 0x03, false},   {0x0503, 255, 0x03, false}, {0x1124, 255, 0x03, false},
        {0x0603, 255, 0x03, false}, {0x0601, 255, 0x03, false}, {0x1202, 4, 0x03, false},
        {0x1302, 4, 0x03, false},   {0x1602, 4, 0x03, false},   {0x0134, 8, 0x03, false},
        {0x0701, 10, 0x03, false},  {0x1702, 4, 0x03, false},   {0x0703, 255, 0x03, false},
        {0x0801, 8, 0x03, false},   {0x1902, 4, 0x03, false},   {0x1802, 4, 0x03, false},
    };
    for (int i = 0; i < kRegistryRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VariableRegistry[i].code, rows[i].code);
        EXPECT_EQ(VariableRegistry[i].maxLength, rows[i].maxLength);
        EXPECT_EQ(VariableRegistry[i].flags, rows[i].flags);
        // No row has a handler until the program binds them at start-up; only group rows take one.
        EXPECT_EQ(VariableRegistry[i].handler, nullptr);
        EXPECT_EQ(BindGroupHandler(rows[i].code, CountingHandler), rows[i].groupRow ? 1 : 0);
        // Comparing addresses also shows that no earlier row has the same code, since the lookup
        // would then stop there.
        EXPECT_EQ(FindRegistryEntry(rows[i].code), &VariableRegistry[i]);
        EXPECT_EQ(IsRegistered(rows[i].code), 1);
    }
    // Takes back the handlers the loop has just bound, so later tests find the rows as at start.
    ClearVariableRegistryForTests();
    // One more row with code 0 ends the table. Looking up code 0 must therefore give null and not
    // this end row.
    EXPECT_EQ(VariableRegistry[kRegistryRows].code, 0);
    EXPECT_EQ(FindRegistryEntry(0x0000), nullptr);
    EXPECT_EQ(FindRegistryEntry(0x1234), nullptr);
    EXPECT_EQ(IsRegistered(0x00FF), 0);
    EXPECT_EQ(CallAtStart, 4);
    EXPECT_EQ(CallAtEnd, 8);
    EXPECT_EQ(VariableRow, 3);
}

// Goes back to the process-start state itself: no buffers.
TEST(VariableRegistryLifecycle, NoBuffersUntilAllocatedThenEachOnceAndEmpty) {
    // Without buffers, each of these calls must report nothing done and a missing variable instead
    // of following a null pointer.
    ReleaseVariableBuffersForTests();
    const std::uint8_t byte = 1;
    std::uint8_t dst[4];
    EXPECT_EQ(VariableBuffer(AccessMethod), nullptr);
    EXPECT_EQ(ReadVariable(AccessMethod, dst, sizeof dst), 0);
    EXPECT_EQ(WriteVariable(AccessMethod, &byte, 1), 0);
    EXPECT_EQ(ClearVariable(AccessMethod), 0);
    EXPECT_EQ(IsVariableMissing(AccessMethod), 1);

    AllocateVariableBuffers();
    std::vector<std::uint8_t*> buffers;
    for (const RegistryEntry& row : VariableRegistry) {
        if (row.code == 0) {
            break;
        }
        // Only rows with a maximum length get a buffer, so group rows stay null.
        EXPECT_EQ(row.buffer != nullptr, row.maxLength != 0) << row.code;
        if (row.buffer != nullptr) {
            EXPECT_EQ(row.buffer[0], 0) << row.code;
            EXPECT_EQ(IsVariableMissing(row.code), 1);
        }
        // Null buffers are kept too, so that index i here is row i in the comparison below.
        buffers.push_back(row.buffer);
    }
    // A second call changes nothing, values included.
    EXPECT_EQ(WriteVariable(AccessMethod, &byte, 1), 1);
    AllocateVariableBuffers();
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(VariableRegistry[i].buffer, buffers[i]);
    }
    EXPECT_EQ(IsVariableMissing(AccessMethod), 0);
}

TEST(VariableRegistryLifecycle, FailedAllocationEndsTheProcessWithCode100) {
    // Existing buffers are left alone by AllocateVariableBuffers, so they must go first or there
    // would be no allocation to fail.
    ReleaseVariableBuffersForTests();
    EXPECT_EXIT(
        {
            FailVariableAllocationForTests(1);
            AllocateVariableBuffers();
        },
        ::testing::ExitedWithCode(100), "");
    // The exit above took place in a child process. This process still has no buffers and no
    // failure set, so allocation works here and later tests get their buffers back.
    AllocateVariableBuffers();
    EXPECT_NE(VariableBuffer(Description), nullptr);
}

TEST_F(Registry, WriteAndRead) {
    // `stored` is both what the write returns and the length byte afterwards; `dstSize` limits the
    // read separately.
    struct Case {
        DescriptorCode code;
        std::vector<std::uint8_t> written;
        int stored;
        int dstSize;
        std::vector<std::uint8_t> read;
    };
    const std::vector<std::uint8_t> address = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<std::uint8_t> description(255, 'd');
    // Ten address bytes are stored as eight, and a reader with room for four gets the first four.
    // A description of 255 bytes is the longest that a one-byte length can describe. Writing no
    // bytes leaves the variable missing, unlike writing a single zero.
    const Case cases[] = {
        // A zero byte is a value.
        {ChannelState, {0x00}, 1, 4, {0x00}},
        // Cut to the maximum without a word.
        {TsNetAddress, address, 8, 256, {1, 2, 3, 4, 5, 6, 7, 8}},
        {TsNetAddress, address, 8, 4, {1, 2, 3, 4}},
        {AccessMethod, {0x01, 0x00}, 2, 1, {0x01}},
        {Description, description, 255, 256, description},
        {ClusterNum, {}, 0, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Write(c.code, c.written), c.stored);
        EXPECT_EQ(VariableBuffer(c.code)[0], c.stored);
        EXPECT_EQ(IsVariableMissing(c.code), c.stored == 0 ? 1 : 0);
        EXPECT_EQ(Read(c.code, c.dstSize), c.read);
    }
    // The variable still holds two bytes from the table, so it is the size of 0 alone that makes
    // the result empty.
    EXPECT_EQ(Read(AccessMethod, 0), std::vector<std::uint8_t>{});
}

// Clearing sets only the length byte to 0. The eight value bytes stay in the buffer, so code that
// looks at it directly must check the length first.
TEST_F(Registry, ClearLeavesNoValueButTheOldBytes) {
    Write(TsNetAddress, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(ClearVariable(TsNetAddress), 1);
    EXPECT_EQ(IsVariableMissing(TsNetAddress), 1);
    EXPECT_EQ(Read(TsNetAddress, 8), std::vector<std::uint8_t>{});
    const std::uint8_t* buffer = VariableBuffer(TsNetAddress);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[8], 8);
}

TEST_F(Registry, GroupCodesAndUnknownCodesHoldNoValue) {
    // Two group codes, an unregistered code and the code of the table's end row all have to behave
    // alike.
    for (DescriptorCode code : {TsBranch, ParseData, DescriptorCode{0x1234}, DescriptorCode{0}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Write(code, {1, 2}), 0);
        EXPECT_EQ(Read(code, 4), std::vector<std::uint8_t>{});
        EXPECT_EQ(ClearVariable(code), 0);
        EXPECT_EQ(IsVariableMissing(code), 1);
        EXPECT_EQ(VariableBuffer(code), nullptr);
    }
}

TEST_F(Registry, BadArgumentsCopyNothing) {
    Write(AccessMethod, {0x05});
    // A null destination gives 0 and must not be written to.
    EXPECT_EQ(ReadVariable(AccessMethod, nullptr, 4), 0);
    EXPECT_EQ(Read(AccessMethod, -3), std::vector<std::uint8_t>{});
    // A null source is more than a refused write: the 0x05 stored above is gone afterwards.
    EXPECT_EQ(WriteVariable(AccessMethod, nullptr, 3), 0);
    EXPECT_EQ(IsVariableMissing(AccessMethod), 1);
    // Stores a value again, so that the next call has something to lose.
    EXPECT_EQ(Write(AccessMethod, {0x05}), 1);
    // The source is a readable address, the variable's own first value byte, so the negative
    // length is the only thing wrong.
    EXPECT_EQ(WriteVariable(AccessMethod, VariableBuffer(AccessMethod) + 1, -1), 0);
    EXPECT_EQ(IsVariableMissing(AccessMethod), 1);
}

TEST_F(Registry, GroupRowsCanBeRebound) {
    // Remembered before binding, to be compared with what the reset brings back.
    const GroupHandler initial = FindRegistryEntry(TsSensor)->handler;
    EXPECT_EQ(BindGroupHandler(TsSensor, CountingHandler), 1);
    EXPECT_EQ(FindRegistryEntry(TsSensor)->handler, &CountingHandler);
    // Getting 7 shows that the bound function itself is reached through the row.
    EXPECT_EQ(FindRegistryEntry(TsSensor)->handler(CallAtEnd, 1), 7);
    // Variables and unknown codes have no handler to bind.
    EXPECT_EQ(BindGroupHandler(AccessMethod, CountingHandler), 0);
    EXPECT_EQ(BindGroupHandler(0x1234, CountingHandler), 0);
    EXPECT_EQ(FindRegistryEntry(AccessMethod)->handler, nullptr);
    // The reset restores handlers as well as emptying values.
    ClearVariableRegistryForTests();
    EXPECT_EQ(FindRegistryEntry(TsSensor)->handler, initial);
}
