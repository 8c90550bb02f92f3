// Where the windows go: the tag window's height on a screen, the readings window beside the main
// window, the tag windows beside them and then cascaded; and all of them on a 1366x768 laptop.
#include "app/windows/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, TagWindowHeightStopsAtTheScreenLessItsFrame) {
    struct Case {
        int grown, available, frame, expected;
    };
    const Case cases[] = {
        {300, 768, 30, 300}, // fits: as grown
        {954, 768, 30, 738}, // the demo's tag window on a laptop
        {1908, 768, 0, 768}, // no frame (offscreen)
        {738, 768, 30, 738}, // exactly the limit
        {500, 0, 30, 500},   // unknown screen: not limited
        {500, 20, 30, 1},    // a frame taller than the screen still leaves a window
        {500, 400, -5, 400}, // a nonsense frame counts as none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedWindowHeight(c.grown, c.available, c.frame), c.expected)
            << c.grown << " on " << c.available << " with frame " << c.frame;
    }
}

TEST(WindowPlacement, ReadingsWindowSitsRightOfTheMainWindowLeavingRoomForATagWindow) {
    struct Case {
        QRect available, mainFrame;
        QSize wanted;
        int reserve;
        QRect expected;
    };
    const Case cases[] = {
        // Narrowed so that a 348-pixel tag window still fits at the right.
        {{0, 0, 1366, 768}, {0, 0, 400, 352}, {1000, 300}, 348, {404, 0, 610, 300}},
        // Room enough: as wanted.
        {{0, 0, 1920, 1080}, {0, 0, 400, 352}, {1000, 300}, 348, {404, 0, 1000, 300}},
        // A screen too narrow: never below the smallest useful width.
        {{0, 0, 800, 600}, {0, 0, 400, 352}, {1000, 300}, 348, {404, 0, kReadingsMinWidth, 300}},
        // A panel at the top and left of the screen; a screen lower than the wanted height.
        {{50, 30, 1316, 250}, {50, 30, 400, 200}, {1000, 300}, 348, {454, 30, 560, 250}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadingsWindowPlace(c.available, c.mainFrame, c.wanted, c.reserve), c.expected)
            << "screen " << c.available.width() << "x" << c.available.height();
    }
}

TEST(WindowPlacement, TagWindowsGoSideBySideThenCascadeOnTheScreen) {
    const QRect wide(0, 0, 1920, 1080);
    const QSize frame(344, 60);
    struct Case {
        QRect available;
        int besideRight, index;
        QPoint expected;
    };
    const Case cases[] = {
        {wide, 999, 0, {1004, 0}},
        {wide, 999, 1, {1352, 0}},       // beside the first
        {wide, 999, 2, {1352 + 24, 24}}, // no room for a third: cascaded from the second
        {wide, 999, 3, {1352 + 48, 48}},
        {wide, 999, 11, {1920 - 344, 240}},       // kept on the screen at its right
        {{0, 0, 1366, 768}, 1013, 0, {1018, 0}},  // the laptop: one beside the readings window
        {{0, 0, 1366, 768}, 1013, 1, {1022, 24}}, // pulled back left onto the screen
        {{0, 0, 1366, 100}, 1013, 9, {1022, 40}}, // and up, on a low screen
        {{0, 0, 600, 400}, 700, 0, {256, 0}},     // right of everything is off the screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagWindowPlace(c.available, c.besideRight, frame, c.index), c.expected)
            << "window " << c.index << " right of " << c.besideRight;
    }
}

TEST(WindowPlacement, RestoredWindowIsKeptOnTheScreen) {
    const QRect laptop(0, 0, 1366, 768);
    struct Case {
        QRect window, expected;
    };
    const Case cases[] = {
        {{100, 50, 400, 300}, {100, 50, 400, 300}},    // on the screen: left alone
        {{1018, 20, 344, 768}, {1018, 0, 344, 768}},   // shifted down by a frame: moved up
        {{1800, 900, 400, 300}, {966, 468, 400, 300}}, // saved on a larger screen
        {{-50, -10, 1600, 1000}, {0, 0, 1366, 768}},   // larger than the screen: shrunk
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeptOnScreen(c.window, laptop), c.expected)
            << c.window.x() << "," << c.window.y();
    }
}

TEST(WindowPlacement, MainReadingsAndTagWindowDoNotCoverEachOtherOnALaptop) {
    const QRect laptop(0, 0, 1366, 768);
    const QRect mainFrame(0, 0, 400, 352);
    const QRect readings = ReadingsWindowPlace(laptop, mainFrame, {1000, 300}, 344 + kWindowGap);
    const QRect tag(TagWindowPlace(laptop, readings.right(), {344, 738}, 0), QSize(344, 738));
    for (const QRect& window : {mainFrame, readings, tag}) {
        EXPECT_TRUE(laptop.contains(window));
    }
    EXPECT_FALSE(mainFrame.intersects(readings));
    EXPECT_FALSE(readings.intersects(tag));
    EXPECT_FALSE(mainFrame.intersects(tag));
}

} // namespace
