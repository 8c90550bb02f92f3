/*
 * Checks which pane is worked on after each swap and how the window height follows a pass.
 */
#include "router/tag_window_panes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TagWindowPanes, FirstPassFillsPaneBThenPanesAlternate) {
    TagWindowPanes panes;
    EXPECT_EQ(WorkingPaneIsB(panes), 1);
    SwapPanes(panes);
    EXPECT_EQ(WorkingPaneIsB(panes), 0);
    SwapPanes(panes);
    EXPECT_EQ(WorkingPaneIsB(panes), 1);
}

TEST(TagWindowPanes, WindowGrowsToFitAPassAndNeverShrinks) {
    struct Case {
        int lines, lineHeight, paneHeight, windowHeight, expected;
    };
    // The fit is judged without the extra 25: 2 * 15 = 30 fits a pane of 30. For 3 * 15 = 45 the
    // pane becomes 70, so the window grows by 40 to 100. The last row would overflow int and is
    // held at the maximum.
    const Case cases[] = {
        {10, 14, 30, 60, 195},  // grows by 135: the pane becomes 10 * 14 + 25 high
        {5, 14, 165, 195, 195}, // a later, shorter pass leaves the size alone
        {2, 15, 30, 60, 60},    // exactly fits: no change
        {3, 15, 30, 60, 100},
        {0, 14, 30, 60, 60},
        {std::numeric_limits<int>::max(), 1000, 30, 60, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GrownWindowHeight(c.lines, c.lineHeight, c.paneHeight, c.windowHeight),
                  c.expected)
            << c.lines << " lines of " << c.lineHeight;
    }
}

} // namespace
