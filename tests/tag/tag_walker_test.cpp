/*
 * Checks WalkTag, which goes through a tag image, stores the registered values it meets and calls
 * the handlers bound to group codes. A walk returns 1 when the outer group closes, 0 when it has
 * to stop, and -1 when it pauses after a handler call; a call with restart 0 then goes on from the
 * tag's position and depth. The fixture replaces the handlers with a recorder, so tests compare
 * the calls made, and values are read back from the variable registry. Registry, handler bindings,
 * observers and GroupStack are shared by the whole program, so SetUp and TearDown must clear what
 * one test could leave to the next.
 */
#include "tag/tag_walker.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry/group_binding.h"
#include "registry/registry_test_support.h"
#include "registry/variable_registry.h"
#include "tag/group_call.h"
#include "tag/group_stack.h"
#include "tag_bytes.h"

namespace {

// One handler call as the recorder saw it. The depth is that of the group itself, counted with the
// outer ParseData at 0, so a cluster directly inside it has depth 1.
struct Call {
    int flag;
    DescriptorCode code;
    int depth;
    bool operator==(const Call&) const = default;
};

// GoogleTest finds this through the namespace of Call and uses it to show calls in failure
// messages. The stream goes back to decimal before the depth is printed.
void PrintTo(const Call& call, std::ostream* os) {
    *os << "{" << call.flag << ", 0x" << std::hex << call.code << std::dec << ", " << call.depth
        << "}";
}

// Bound to the four group rows as the program binds its handlers; never runs while the observer
// is installed.
int StandInHandler(int, int) {
    // Callers need no particular result: a walk that does not run on pauses after a bound handler
    // although this returns 0.
    return 0;
}

// A clean registry with the group rows bound as in the program, and the walker's handler calls
// recorded through its observer.
class WalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearVariableRegistryForTests();
        for (DescriptorCode group : {TsBranch, TsSensor, TsActuator, TsCluster}) {
            ASSERT_EQ(BindGroupHandler(group, StandInHandler), 1);
        }
        // The observer is a plain function with a context pointer, so the fixture passes itself
        // and Record casts it back.
        SetGroupCallObserver(&WalkTest::Record, this);
    }
    void TearDown() override {
        // Has to be undone before the fixture is destroyed, or a later walk would call Record with
        // a dangling context.
        SetGroupCallObserver(nullptr, nullptr);
        ClearVariableRegistryForTests();
    }

    static void Record(void* context, int flag, DescriptorCode code, int depth) {
        static_cast<WalkTest*>(context)->calls.push_back({flag, code, depth});
    }

    // Returns the value now stored for a code, as long as ReadVariable says it is. The count must
    // lie between 0 and 256 for the range below to be valid.
    std::vector<std::uint8_t> Variable(DescriptorCode code) {
        std::uint8_t bytes[256];
        int n = ReadVariable(code, bytes, sizeof bytes);
        // Pointers do not convert to bytes, so these braces build the vector from a range and not
        // from a list of two elements.
        return {bytes, bytes + n};
    }

    // Grows over successive walks, so a test that compares one walk at a time clears it in
    // between.
    std::vector<Call> calls;
};

// Group starts are two-byte codes, low byte first, so 80 2A is 2A80. A group end is the single
// byte FF, whatever group it closes.
const std::vector<std::uint8_t> kBranchStart = {0x80, 0x2A};
const std::vector<std::uint8_t> kSensorStart = {0x80, 0x2B};
const std::vector<std::uint8_t> kClusterStart = {0x80, 0x2D};
const std::vector<std::uint8_t> kUnknownStart = {0x80, 0x30};
const std::vector<std::uint8_t> kParseDataStart = {0xC2, 0xCF};
const std::vector<std::uint8_t> kEnd = {0xFF};

} // namespace

TEST_F(WalkTest, WorkedExampleWithPauses) {
    TagRecord tag = MakeTag(kWalkExample);
    struct Step {
        Call call;
        int result, position, depth;
    };
    // The cluster start ends at byte 13 and is called with its own depth 1, while the tag is
    // already at depth 2 inside it. The sensor gets no call at its start, just at its end, byte
    // 30, leaving position 31 and depth 2. The cluster's end follows at byte 31.
    const Step steps[] = {
        {{CallAtStart, TsCluster, 1}, -1, 13, 2},
        {{CallAtEnd, TsSensor, 2}, -1, 31, 2},
        {{CallAtEnd, TsCluster, 1}, -1, 32, 1},
    };
    // Restart is 1 for the first call alone; with 1 again the walk would go back to the first byte
    // and never get past the cluster's start.
    int restart = 1;
    for (const Step& step : steps) {
        calls.clear();
        EXPECT_EQ(WalkTag(tag, restart, 0), step.result);
        EXPECT_EQ(calls, std::vector<Call>{step.call});
        EXPECT_EQ(tag.position, step.position);
        EXPECT_EQ(tag.depth, step.depth);
        // The id and revision stand before the cluster's start in the image, so they are already
        // set when its handler is called.
        if (restart == 1) {
            EXPECT_EQ(tag.clusterIdLength, 2);
            const std::uint8_t id[9] = {0x31, 0x32, 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(std::memcmp(tag.clusterId, id, sizeof id), 0);
            EXPECT_EQ(tag.clusterRev, 5);
        }
        restart = 0;
    }
    calls.clear();
    // The last FF closes ParseData, which has no handler, so the walk completes without a call.
    EXPECT_EQ(WalkTag(tag, 0, 0), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(tag.position, 33);
    EXPECT_EQ(tag.depth, 0);

    // The values the tag stored stay (no handler ran to clear them).
    EXPECT_EQ(Variable(AccessMethod), std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(Variable(TsNetAddress),
              (std::vector<std::uint8_t>{0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    EXPECT_EQ(Variable(ClusterNum), (std::vector<std::uint8_t>{0x31, 0x32}));
}

TEST_F(WalkTest, WorkedExampleWithoutPauses) {
    TagRecord tag = MakeTag(kWalkExample);
    // With the third argument 1 the same three calls are made in a single run, with no return in
    // between.
    EXPECT_EQ(WalkTag(tag, 1, 1), 1);
    const std::vector<Call> expected = {
        {CallAtStart, TsCluster, 1}, {CallAtEnd, TsSensor, 2}, {CallAtEnd, TsCluster, 1}};
    EXPECT_EQ(calls, expected);
    // A second pass begins again at the start.
    calls.clear();
    EXPECT_EQ(WalkTag(tag, 1, 1), 1);
    EXPECT_EQ(calls, expected);
}

TEST_F(WalkTest, EveryTruncationStopsWithTheCallsMadeSoFar) {
    TagRecord whole = MakeTag(kWalkExample);
    ASSERT_EQ(WalkTag(whole, 1, 1), 1);
    const std::vector<Call> allCalls = calls;
    // Begins at 2 because fewer bytes are no tag at all. The longest cut, 32 bytes, lacks just the
    // FF that closes ParseData, so all three calls are made and the result is still 0.
    for (std::size_t size = 2; size < kWalkExample.size(); ++size) {
        SCOPED_TRACE(size);
        calls.clear();
        TagRecord tag = MakeTag({kWalkExample.begin(), kWalkExample.begin() + size});
        EXPECT_EQ(WalkTag(tag, 1, 1), 0);
        // Must be fatal: std::equal reads as many entries of allCalls as there are calls, and a
        // longer list would run past its end.
        ASSERT_LE(calls.size(), allCalls.size());
        EXPECT_TRUE(std::equal(calls.begin(), calls.end(), allCalls.begin()));
        EXPECT_LE(tag.position, static_cast<int>(size));
    }
}

TEST_F(WalkTest, RefusesWhatDoesNotBeginAsATag) {
    // The first image has a wrong second byte followed by a well-formed AccessMethod element, so a
    // walk that went on regardless would store 7 and be caught below.
    for (const auto& bytes : std::vector<std::vector<std::uint8_t>>{
             {0xC2, 0xCE, 0x02, 0x16, 0x01, 0x07, 0xFF}, {0xC2}, {}}) {
        TagRecord tag = MakeTag(bytes);
        tag.position = 3;
        tag.depth = 1;
        EXPECT_EQ(WalkTag(tag, 1, 1), 0);
        // The tag stays as it was even though a restart was asked for.
        EXPECT_EQ(tag.position, 3);
        EXPECT_EQ(tag.depth, 1);
        EXPECT_EQ(IsVariableMissing(AccessMethod), 1);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(WalkTest, RegisteredValueLongerThanItsVariableStops) {
    // ClusterRev 7 is stored, then ChannelMask with 5 bytes (maximum 4) stops the walk.
    TagRecord tag = MakeTag(Concat(
        {kParseDataStart, {0x02, 0x17, 0x01, 0x07}, {0x02, 0x14, 0x05, 1, 2, 3, 4, 5}, kEnd}));
    EXPECT_EQ(WalkTag(tag, 1, 1), 0);
    // Two bytes of ParseData, four of ClusterRev, then the code and length byte of ChannelMask:
    // the length is read and the value is not.
    EXPECT_EQ(tag.position, 9);
    // What came before the stop is not taken back.
    EXPECT_EQ(tag.clusterRev, 7);
    EXPECT_EQ(IsVariableMissing(ChannelMask), 1);
}

TEST_F(WalkTest, EmptyValueKeepsTheStoredOne) {
    TagRecord tag =
        MakeTag(Concat({kParseDataStart, {0x03, 0x05, 0x02, 'h', 'i'}, {0x03, 0x05, 0x00}, kEnd}));
    // A zero length is passed over and the walk completes, whereas ListTag stops at such an
    // element.
    EXPECT_EQ(WalkTag(tag, 1, 1), 1);
    EXPECT_EQ(Variable(Description), (std::vector<std::uint8_t>{'h', 'i'}));
}

TEST_F(WalkTest, ClusterIdAndRevision) {
    struct Case {
        std::vector<std::uint8_t> element;
        int idLength;
        std::vector<std::uint8_t> id; // all 11 bytes
        int rev;
    };
    // Numbers are read low byte first: 01 02 is 1 + 2 * 256 = 513, and 01 00 00 80 is 0x80000001,
    // which as a signed 32-bit number is -2147483647.
    const Case cases[] = {
        // A shorter id is filled with zero bytes up to 9 bytes; bytes 9 and 10 are left alone.
        {{0x01, 0x07, 0x02, 0x12, 0xAB}, 2, {0x12, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE}, -1},
        {{0x01, 0x07, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE},
         -1},
        {{0x02, 0x17, 0x02, 0x01, 0x02}, 0, std::vector<std::uint8_t>(11, 0xEE), 513},
        {{0x02, 0x17, 0x04, 0x01, 0x00, 0x00, 0x80},
         0,
         std::vector<std::uint8_t>(11, 0xEE),
         -2147483647},
    };
    for (const Case& c : cases) {
        TagRecord tag = MakeTag(Concat({kParseDataStart, c.element, kEnd}));
        // The filler shows which bytes the walk writes. With no id in the tag all 11 keep it, so
        // clusterIdLength and not the bytes tells whether an id was found.
        std::memset(tag.clusterId, 0xEE, sizeof tag.clusterId);
        EXPECT_EQ(WalkTag(tag, 1, 1), 1);
        EXPECT_EQ(tag.clusterIdLength, c.idLength);
        EXPECT_EQ(std::vector<std::uint8_t>(tag.clusterId, tag.clusterId + 11), c.id);
        EXPECT_EQ(tag.clusterRev, c.rev);
    }
}

TEST_F(WalkTest, UnregisteredGroupIsPassedOverWhole) {
    // Inside the unknown group: a TsSensor group and a registered value; neither counts.
    TagRecord tag = MakeTag(Concat({kParseDataStart,
                                    kClusterStart,
                                    kUnknownStart,
                                    kSensorStart,
                                    {0x02, 0x16, 0x01, 0x01},
                                    kEnd,
                                    kEnd,
                                    kEnd,
                                    kEnd}));
    // Pauses at the cluster's start. The next call crosses the unknown group with all its contents
    // and pauses at the cluster's own end, so the inner group ends must have been matched
    // correctly.
    EXPECT_EQ(WalkTag(tag, 1, 0), -1);
    EXPECT_EQ(tag.depth, 2);
    EXPECT_EQ(WalkTag(tag, 0, 0), -1);
    EXPECT_EQ(tag.depth, 1);
    const std::vector<Call> expected = {{CallAtStart, TsCluster, 1}, {CallAtEnd, TsCluster, 1}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(IsVariableMissing(AccessMethod), 1);
    EXPECT_EQ(WalkTag(tag, 0, 0), 1);
}

TEST_F(WalkTest, ImageEndingInsideAPassedOverGroupStops) {
    TagRecord tag = MakeTag(Concat(
        {kParseDataStart, kUnknownStart, kUnknownStart, kUnknownStart, {0x02, 0x16, 0x05, 0x01}}));
    // The last element claims 5 value bytes where one is left, and the walk must not step past the
    // image to skip them.
    EXPECT_EQ(WalkTag(tag, 1, 1), 0);
    // ParseData makes depth 1 and the two inner groups add 2. The passed-over group itself is not
    // counted.
    EXPECT_EQ(tag.depth, 3); // the two groups opened inside the passed-over one
    EXPECT_LE(tag.position, tag.size);
}

TEST_F(WalkTest, UnclosedOuterGroupStopsAfterItsLastElement) {
    TagRecord tag = MakeTag(Concat(
        {kParseDataStart, kClusterStart, kSensorStart, kEnd, kEnd, {0x02, 0x16, 0x01, 0x01}}));
    // The value after the cluster is still stored; the walk then finds the image at its end with
    // ParseData open and returns 0.
    EXPECT_EQ(WalkTag(tag, 1, 1), 0);
    const std::vector<Call> expected = {
        {CallAtStart, TsCluster, 1}, {CallAtEnd, TsSensor, 2}, {CallAtEnd, TsCluster, 1}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(Variable(AccessMethod), std::vector<std::uint8_t>{0x01});
}

TEST_F(WalkTest, NothingAfterTheOuterGroupIsWalked) {
    TagRecord tag =
        MakeTag(Concat({kParseDataStart, kEnd, kClusterStart, {0x02, 0x16, 0x01, 0x01}, kEnd}));
    EXPECT_EQ(WalkTag(tag, 1, 1), 1);
    // The two bytes of ParseData and its FF are all that is consumed.
    EXPECT_EQ(tag.position, 3);
    EXPECT_EQ(tag.depth, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(IsVariableMissing(AccessMethod), 1);
}

TEST_F(WalkTest, GroupEndAtDepthZeroOrBelowCompletes) {
    // Resumed after the outer group closed: a further group end completes again.
    TagRecord tag = MakeTag(Concat({kParseDataStart, kEnd, kEnd}));
    // The first FF brings depth from 1 to 0. The resumed call reads the second one and goes to -1,
    // which also counts as complete.
    EXPECT_EQ(WalkTag(tag, 1, 0), 1);
    EXPECT_EQ(WalkTag(tag, 0, 0), 1);
    EXPECT_EQ(tag.depth, -1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WalkTest, RegisteredGroupOutsideEveryGroupStops) {
    // Resumed at depth -1, a registered group start has no stack entry to go to.
    TagRecord tag = MakeTag(Concat({kParseDataStart, kEnd, kEnd, kClusterStart, kEnd}));
    EXPECT_EQ(WalkTag(tag, 1, 0), 1);
    EXPECT_EQ(WalkTag(tag, 0, 0), 1);
    // The two calls before used up both group ends, so this one meets the cluster's start at depth
    // -1 and stops before its handler is called.
    EXPECT_EQ(WalkTag(tag, 0, 0), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WalkTest, NestedParseDataGetsNoCallAndNoPause) {
    TagRecord tag =
        MakeTag(Concat({kParseDataStart, kParseDataStart, kEnd, kSensorStart, kEnd, kEnd}));
    // The inner ParseData takes depth to 2 and its FF back to 1, which is not the end of the walk.
    // The first pause is therefore the sensor's end, at depth 1.
    EXPECT_EQ(WalkTag(tag, 1, 0), -1);
    EXPECT_EQ(calls, (std::vector<Call>{{CallAtEnd, TsSensor, 1}}));
    EXPECT_EQ(WalkTag(tag, 0, 0), 1);
}

TEST_F(WalkTest, GroupStackHoldsFiftyCodes) {
    // ParseData and 49 nested branches fill the 50 entries; all of them open and close.
    TagRecord full =
        MakeTag(Concat({kParseDataStart, Repeat(kBranchStart, 49), Repeat(kEnd, 49), kEnd}));
    EXPECT_EQ(WalkTag(full, 1, 1), 1);
    // 49 calls at the starts and 49 at the ends. The last start and the first end belong to the
    // innermost branch, at depth 49, and the last end to the outermost, at depth 1.
    ASSERT_EQ(calls.size(), 98u);
    EXPECT_EQ(calls[48], (Call{CallAtStart, TsBranch, 49}));
    EXPECT_EQ(calls[49], (Call{CallAtEnd, TsBranch, 49}));
    EXPECT_EQ(calls[97], (Call{CallAtEnd, TsBranch, 1}));

    // One more branch: its start stops the walk before its handler is called.
    calls.clear();
    TagRecord over =
        MakeTag(Concat({kParseDataStart, Repeat(kBranchStart, 50), Repeat(kEnd, 50), kEnd}));
    EXPECT_EQ(WalkTag(over, 1, 1), 0);
    // The fiftieth branch would need entry 50, one past the last, so the calls end with the start
    // at depth 49 and no end is reached.
    EXPECT_EQ(calls.size(), 49u);
    EXPECT_EQ(calls.back(), (Call{CallAtStart, TsBranch, 49}));
    EXPECT_EQ(over.depth, 50);
    // GroupStack keeps its contents after the walk, so both ends of the full stack can be checked.
    EXPECT_EQ(GroupStack[0], ParseData);
    EXPECT_EQ(GroupStack[kGroupStackSize - 1], TsBranch);
}

TEST_F(WalkTest, DeepUnregisteredNestingCostsNoStackEntries) {
    // 301 unknown groups, one inside the other, are far more than the 50 entries, yet the walk
    // gets through and finds the sensor behind them at depth 1.
    TagRecord tag = MakeTag(Concat({kParseDataStart, kUnknownStart, Repeat(kUnknownStart, 300),
                                    Repeat(kEnd, 301), kSensorStart, kEnd, kEnd}));
    EXPECT_EQ(WalkTag(tag, 1, 1), 1);
    EXPECT_EQ(calls, (std::vector<Call>{{CallAtEnd, TsSensor, 1}}));
}

TEST_F(WalkTest, WithoutAnObserverTheBoundHandlerRuns) {
    SetGroupCallObserver(nullptr, nullptr);
    // The handler is a plain function pointer, so the lambda may capture nothing; a static vector
    // can be used without capture. It outlives a run, hence the clear.
    static std::vector<Call> handled;
    handled.clear();
    ASSERT_EQ(BindGroupHandler(TsSensor,
                               [](int flag, int depth) {
                                   handled.push_back({flag, TsSensor, depth});
                                   return 0;
                               }),
              1);
    TagRecord tag = MakeTag(kWalkExample);
    EXPECT_EQ(WalkTag(tag, 1, 0), -1); // TsCluster: its stand-in still pauses
    // The walk is still at the cluster's start, and the sensor comes later.
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(WalkTag(tag, 0, 0), -1);
    EXPECT_EQ(handled, (std::vector<Call>{{CallAtEnd, TsSensor, 2}}));

    // A group bound to no handler gets no call and no pause.
    ASSERT_EQ(BindGroupHandler(TsCluster, nullptr), 1);
    // The restarted walk now goes through the cluster's start without a pause and first returns at
    // the sensor's end, byte 31. The next call passes the cluster's end in the same way and
    // completes.
    EXPECT_EQ(WalkTag(tag, 1, 0), -1);
    EXPECT_EQ(tag.position, 31);
    EXPECT_EQ(WalkTag(tag, 0, 0), 1);
    EXPECT_TRUE(calls.empty());
}

namespace {

// What a walk observer is told, one text an event.
class EventLog : public WalkObserver {
  public:
    void VariableStored(DescriptorCode code, int offset, int n) override {
        Add("stored", code, offset, " n" + std::to_string(n));
    }
    void GroupStarted(DescriptorCode code, int offset) override { Add("start", code, offset); }
    void GroupEnded(DescriptorCode code, int offset) override { Add("end", code, offset); }
    void GroupPassedOver(DescriptorCode code, int offset) override {
        Add("passed over", code, offset);
    }
    void GroupInsidePassedOver(DescriptorCode code, int offset) override {
        Add("inside", code, offset);
    }
    void WalkStopped(WalkStop why, int offset) override {
        // Indexed by the value of WalkStop, so the order of these texts must follow that enum.
        const char* names[] = {"not a tag", "cut off", "too long", "too deep"};
        events.push_back(std::string("stop ") + names[static_cast<int>(why)] + " @" +
                         std::to_string(offset));
    }

    std::vector<std::string> events;

  private:
    void Add(const char* what, DescriptorCode code, int offset, const std::string& more = "") {
        // Four digits and the NUL fit easily, and snprintf would cut a longer number instead of
        // overrunning.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", code);
        events.push_back(std::string(what) + " " + hex + " @" + std::to_string(offset) + more);
    }
};

} // namespace

TEST_F(WalkTest, ObserverIsToldWhatTheWalkMeetsAndWhereItStops) {
    // Offsets name the first byte of an element, not the place where reading failed: a value cut
    // off is reported at its code, and an image that ends inside a passed-over group at that
    // group's start. A missing outer end has no element of its own and is reported at the image's
    // end, 2 + 2 + 1 = 5. The end of ParseData gives no event.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"not a tag", {0xC2}, {"stop not a tag @0"}},
        {"a whole walk",
         Concat({kParseDataStart, kClusterStart, {0x02, 0x16, 0x01, 0x01}, kEnd, kEnd}),
         {"start CFC2 @0", "start 2D80 @2", "stored 1602 @4 n1", "end 2D80 @8"}},
        {"unregistered group, with a registered one inside",
         Concat({kParseDataStart, kUnknownStart, kSensorStart, kEnd, kEnd, kEnd}),
         {"start CFC2 @0", "passed over 3080 @2", "inside 2B80 @4"}},
        {"value longer than its variable",
         Concat({kParseDataStart, {0x02, 0x14, 0x05, 1, 2, 3, 4, 5}, kEnd}),
         {"start CFC2 @0", "stop too long @2"}},
        {"value cut off",
         Concat({kParseDataStart, {0x02, 0x16, 0x05, 0x01}}),
         {"start CFC2 @0", "stop cut off @2"}},
        {"outer group never closed",
         Concat({kParseDataStart, kClusterStart, kEnd}),
         {"start CFC2 @0", "start 2D80 @2", "end 2D80 @4", "stop cut off @5"}},
        {"image ends inside a group passed over",
         Concat({kParseDataStart, kUnknownStart}),
         {"start CFC2 @0", "passed over 3080 @2", "stop cut off @2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        // The log lives for one pass of the loop, so the observer is removed before the pass ends.
        SetWalkObserver(&log);
        TagRecord tag = MakeTag(c.image);
        WalkTag(tag, 1, 1);
        SetWalkObserver(nullptr);
        EXPECT_EQ(log.events, c.events);
    }
}
