/*
 * Checks where output goes as the current tag changes: to the main window, or to a window per tag
 * whose output is framed by a start and an end. The tests set the global tag, call the router with
 * 0 for status or 2 for text, and compare the calls that reached a recording target. The router
 * remembers its last target between calls, so the order of outputs decides which windows and
 * passes open or close.
 */
#include "router/output_router.h"

#include "router_fixture_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class OutputRouterTest : public ::testing::Test {
  protected:
    RouterFixtureState state;
    Calls& calls() { return state.target.calls; }
};

TEST_F(OutputRouterTest, MainWindowGetsLinesAndStatusWithoutPasses) {
    OutputRouter(2, "first\nsecond\n");
    OutputRouter(0, "busy");
    EXPECT_EQ(calls(), (Calls{"text: first", "text: second", "status: busy"}));
}

// Only a text of exactly "." or an empty one leaves the old status; a dot with anything beside it
// replaces it.
TEST_F(OutputRouterTest, StatusRepeatMarkLeavesStatusStanding) {
    struct Case {
        const char* text;
        bool replaces;
    };
    const Case cases[] = {{".", false}, {"..", true}, {". ", true}, {"", false}, {"x.", true}};
    for (int target : {-1, 4}) {
        for (const Case& c : cases) {
            calls().clear();
            CurrentTag = target;
            // For tag 4 this first status creates the window and opens the pass. Those calls are
            // cleared next, so only the effect of the text under test is compared.
            OutputRouter(0, "before");
            calls().clear();
            OutputRouter(0, c.text);
            Calls expected;
            if (c.replaces) {
                expected.push_back(target == -1 ? std::string("status: ") + c.text
                                                : std::string("status 4: ") + c.text);
            }
            EXPECT_EQ(calls(), expected) << "target " << target << " text '" << c.text << "'";
        }
    }
}

// The window has to exist before its pass starts, and the pass before a line is added.
TEST_F(OutputRouterTest, FirstOutputForTagCreatesShowsAndOpensPass) {
    CurrentTag = 3;
    OutputRouter(2, "heading\n");
    EXPECT_EQ(calls(), (Calls{"create 3: Tressel Tag: #3", "start 3", "add 3: heading"}));
    EXPECT_EQ(TagWindowExists(3), 1);
    EXPECT_EQ(LastTarget, 3);

    calls().clear();
    OutputRouter(2, "more");
    EXPECT_EQ(calls(), (Calls{"add 3: more"})) << "same target: no new pass, no new window";
}

// Tag 0 is a real tag with a window of its own; -1 stands for the main window.
TEST_F(OutputRouterTest, StatusForTagWithoutWindowCreatesItAndStartsPassFirst) {
    CurrentTag = 0;
    OutputRouter(0, "Aquire a session --> ");
    EXPECT_EQ(calls(),
              (Calls{"create 0: Tressel Tag: #0", "start 0", "status 0: Aquire a session --> "}));
}

TEST_F(OutputRouterTest, EmptyTextAfterLastTagClosesItsPassAndAppendsNothing) {
    CurrentTag = 7;
    OutputRouter(2, "x");
    calls().clear();
    CurrentTag = -1;
    // The empty text prints nothing, yet it still moves the router from tag 7 to the main window,
    // and that ends the pass.
    OutputRouter(2, "");
    EXPECT_EQ(calls(), (Calls{"end 7"})) << "visible window is not shown again";
    EXPECT_EQ(LastTarget, -1);
}

// The window is shown only after its pass has ended, when its content is complete.
TEST_F(OutputRouterTest, HiddenWindowIsShownAtTheEndOfItsPass) {
    CurrentTag = 7;
    OutputRouter(2, "x");
    state.target.Hide(7);
    calls().clear();
    CurrentTag = -1;
    OutputRouter(2, "");
    EXPECT_EQ(calls(), (Calls{"end 7", "show 7"}));
}

// Going from 0 to 1 gives create 1, end 0, start 1. Going back to 0 starts a new pass but creates
// nothing, as that window still exists.
TEST_F(OutputRouterTest, SwitchingTagsCreatesNewWindowBeforeClosingOldPass) {
    CurrentTag = 0;
    OutputRouter(2, "a");
    CurrentTag = 1;
    OutputRouter(2, "b");
    CurrentTag = 0;
    OutputRouter(2, "c");
    CurrentTag = -1;
    OutputRouter(2, "d");
    EXPECT_EQ(calls(), (Calls{"create 0: Tressel Tag: #0", "start 0", "add 0: a",
                              "create 1: Tressel Tag: #1", "end 0", "start 1", "add 1: b", "end 1",
                              "start 0", "add 0: c", "end 0", "text: d"}));
}

TEST_F(OutputRouterTest, LongTagLinesArePiecedIntoTheWorkingPane) {
    CurrentTag = 2;
    OutputRouter(2, std::string(600, 'k').c_str());
    // Create and start come first, then three pieces, as 600 is 251 + 251 + 98. The assertion
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(calls().size(), 5u);
    EXPECT_EQ(calls()[2], "add 2: " + std::string(251, 'k'));
    EXPECT_EQ(calls()[3], "add 2: " + std::string(251, 'k'));
    EXPECT_EQ(calls()[4], "add 2: " + std::string(98, 'k'));
}

TEST_F(OutputRouterTest, CurrentTagOutsideTheWindowSlotsGoesToTheMainWindow) {
    // One past the slots, one below -1 and one very large: each is treated like the main window
    // and opens no pass.
    for (int bad : {100, -2, 1 << 30}) {
        CurrentTag = bad;
        OutputRouter(2, "stray");
        OutputRouter(0, "stray status");
    }
    EXPECT_EQ(calls(), (Calls{"text: stray", "status: stray status", "text: stray",
                              "status: stray status", "text: stray", "status: stray status"}));
    EXPECT_EQ(TagWindowExists(100), 0);
    EXPECT_EQ(TagWindowExists(-1), 0);
}

// A global, because the callback is a plain function without a context argument.
int MessagePumps = 0;
void CountPump() {
    ++MessagePumps;
}

TEST_F(OutputRouterTest, ProcessMessagesRunsOnEveryOutputOnceInstalled) {
    MessagePumps = 0;
    OutputRouter(2, "before the callback");
    EXPECT_EQ(MessagePumps, 0);
    SetProcessMessagesCallback(CountPump);
    OutputRouter(2, "text");
    OutputRouter(0, ".");
    OutputRouter(2, "");
    OutputRouter(0, nullptr);
    // Text, repeat mark, empty text and null text each count once.
    EXPECT_EQ(MessagePumps, 4) << "also for the repeat mark and empty texts";
    // Removed again, so that no later test runs the callback.
    SetProcessMessagesCallback(nullptr);
    OutputRouter(2, "after");
    EXPECT_EQ(MessagePumps, 4);
}

// Works without the fixture, so it resets the router itself before and after, and puts back the
// target that was installed.
TEST(OutputRouterNoTarget, StateStillMovesWithoutATarget) {
    ResetOutputRouter();
    OutputTarget* before = SetOutputTarget(nullptr);
    CurrentTag = 5;
    OutputRouter(2, "nowhere");
    OutputRouter(0, "nowhere");
    // The tag and its window count as used although nothing could be displayed.
    EXPECT_EQ(LastTarget, 5);
    EXPECT_EQ(TagWindowExists(5), 1);

    {
        // A target installed later gets the pass close for the tag it never saw open.
        RouterRecorder late;
        // No call installs `late`; constructing it is enough for it to receive what follows.
        CurrentTag = -1;
        OutputRouter(2, "");
        // The window was never visible, so the end of the pass shows it as well.
        EXPECT_EQ(late.calls, (Calls{"end 5", "show 5"}));
    }
    SetOutputTarget(before);
    ResetOutputRouter();
}

} // namespace
