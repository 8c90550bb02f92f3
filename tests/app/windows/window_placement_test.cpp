// Where the windows go: the tag window's height on a screen, the readings window beside the main
// window, the tag windows tiled in the room left and then stacked with their titles in view; and
// all of them on a 1366x768 laptop and a 1920x1080 screen.
#include "app/windows/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(WindowPlacement, ReadingsWindowWithoutRoomBesideTheMainWindowIsCascadedOnTheScreen) {
    // A laptop at scale 2 (683x384 pixels) and a main window as wide as its header lines.
    const QRect small(0, 0, 683, 384);
    const QRect mainFrame(0, 0, 443, 377);
    const QRect place = ReadingsWindowPlace(small, mainFrame, {1000, 384}, 0, 12);
    EXPECT_EQ(place, QRect(12, 12, 671, 372));
    EXPECT_TRUE(small.contains(place));
    // With room beside it, the title changes nothing.
    const QRect laptop(0, 0, 1366, 768);
    EXPECT_EQ(ReadingsWindowPlace(laptop, mainFrame, {900, 768}, 0, 12),
              ReadingsWindowPlace(laptop, mainFrame, {900, 768}, 0));
}

TEST(WindowPlacement, TagWindowsAreTiledInTheFreeRoomThenStackedWithTheirTitlesInView) {
    const QRect wide(0, 0, 1920, 1080);
    const QRect laptop(0, 0, 1366, 768);
    const QRect mainFrame(0, 0, 441, 380);
    struct Case {
        QRect available;
        int besideRight, index;
        QPoint expected;
    };
    const Case cases[] = {
        {wide, 1399, 0, {1404, 0}},            // right of the readings window
        {wide, 1399, 1, {0, 384}},             // then below the main window
        {wide, 1399, 2, {1404, 30}},           // then again, a title bar lower
        {wide, 999, 1, {1352, 0}},             // two columns at the right
        {laptop, 1361, 0, {0, 384}},           // the laptop: only below the main window
        {laptop, 1361, 5, {0, 384 + 150}},     // the sixth, five title bars lower
        {laptop, 1361, 40, {0, 768 - 120}},    // never with its title off the screen
        {{0, 0, 600, 600}, 700, 0, {0, 384}},  // below, where right of everything is off it
        {{0, 0, 600, 300}, 700, 0, {60, 60}},  // no room at all: on with the cascade
        {{0, 0, 600, 300}, 700, 2, {60, 120}}, // and each next one a title bar lower
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TiledTagWindowPlace(c.available, c.besideRight, mainFrame, 344, 30, c.index),
                  c.expected)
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

TEST(WindowPlacement, SixTagWindowsCoverNeitherTheMainNorTheReadingsWindowAndShowTheirTitles) {
    for (const QRect& screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        const QRect mainFrame(0, 0, 441, 380);
        const QRect readings = ReadingsWindowPlace(screen, mainFrame, {900, 768}, 0);
        EXPECT_TRUE(screen.contains(readings));
        EXPECT_FALSE(mainFrame.intersects(readings));
        std::vector<QRect> titles;
        for (int index = 0; index < 6; ++index) {
            const QPoint place =
                TiledTagWindowPlace(screen, readings.right(), mainFrame, 344, 30, index);
            const QRect frame(place, QSize(344, 90));
            const QRect title(place, QSize(344, 30));
            EXPECT_TRUE(screen.contains(frame)) << index;
            EXPECT_FALSE(frame.intersects(mainFrame)) << index;
            EXPECT_FALSE(frame.intersects(readings)) << index;
            for (const QRect& earlier : titles) {
                EXPECT_FALSE(title.intersects(earlier)) << index;
            }
            titles.push_back(title);
        }
    }
}

TEST(WindowPlacement, TiledFramesFillTheScreenApart) {
    const struct {
        QRect screen;
        int count, columns;
    } cases[] = {
        {{0, 0, 1366, 768}, 1, 1}, // one window: the whole screen
        {{0, 0, 1366, 768}, 3, 3}, // a wide screen: side by side
        {{0, 0, 1366, 768}, 7, 4}, // main, readings, five tags
        {{0, 0, 1920, 1080}, 8, 4},
        {{0, 0, 768, 1366}, 3, 2},   // a screen turned upright: more rows than columns
        {{60, 30, 1306, 738}, 5, 3}, // panels at the left and top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<QRect> frames = TiledFrames(c.screen, c.count);
        ASSERT_EQ(frames.size(), std::size_t(c.count));
        EXPECT_EQ(frames.front().topLeft(), c.screen.topLeft());
        int columns = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(c.screen.contains(frames[i])) << i;
            columns += frames[i].top() == c.screen.top() ? 1 : 0;
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(frames[i].intersects(frames[j])) << i << " and " << j;
            }
        }
        EXPECT_EQ(columns, c.columns);
        // The first row's right edge reaches the screen's: no strip left unused.
        EXPECT_EQ(frames[std::size_t(c.columns - 1)].right(), c.screen.right());
    }
    EXPECT_TRUE(TiledFrames({0, 0, 1366, 768}, 0).empty());
}

TEST(WindowPlacement, CascadedFramesShowEveryTitleAndStayOnTheScreen) {
    const QRect laptop(0, 0, 1366, 768);
    // Main, readings and five tag windows; the readings window wider than the screen allows
    // from its step.
    const std::vector<QSize> sizes = {{441, 380}, {1300, 400}, {344, 700}, {344, 700},
                                      {344, 700}, {344, 700},  {344, 700}};
    const std::vector<QRect> frames = CascadedFrames(laptop, sizes, 30);
    ASSERT_EQ(frames.size(), sizes.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(laptop.contains(frames[i])) << i;
        EXPECT_LE(frames[i].width(), sizes[i].width());
        const QRect title(frames[i].topLeft(), QSize(frames[i].width(), 30));
        for (std::size_t later = i + 1; later < frames.size(); ++later) {
            EXPECT_FALSE(frames[later].intersects(title)) << later << " covers the title of " << i;
        }
    }
    // More windows than steps on a low screen: every frame still on it, with some of its lines.
    const QRect low(0, 0, 1366, 300);
    const std::vector<QRect> many = CascadedFrames(low, std::vector<QSize>(20, {344, 700}), 30);
    for (std::size_t i = 0; i < many.size(); ++i) {
        EXPECT_TRUE(low.contains(many[i])) << i;
        EXPECT_GE(many[i].height(), 60) << i;
    }
}

TEST(WindowPlacement, StackedTagWindowsLeaveTheTitlesAndStatusBarsBelowThemInView) {
    // Tag windows beside a readings window that leaves no column: all under the main window, in
    // one slot; five on a laptop, two in the lower room of a 1920x1080 screen at scale 2.
    for (const auto& [screen, count] :
         {std::pair{QRect(0, 0, 1366, 768), 5}, std::pair{QRect(0, 0, 960, 540), 2}}) {
        SCOPED_TRACE(screen.width());
        const QRect mainFrame(0, 0, 443, 377);
        const int title = 25;
        const int status = 24;
        ASSERT_EQ(TagWindowSlotCount(screen, screen.right(), mainFrame, 346, title), 1);
        std::vector<QRect> frames;
        for (int index = 0; index < count; ++index) {
            const QPoint top =
                TiledTagWindowPlace(screen, screen.right(), mainFrame, 346, title, index);
            const int bottom =
                TagWindowBottom(screen, screen.right(), mainFrame, 346, title, status, index);
            const QRect frame(top, QPoint(top.x() + 345, bottom - 1));
            EXPECT_TRUE(screen.contains(frame)) << index;
            EXPECT_FALSE(frame.intersects(mainFrame)) << index;
            for (const QRect& below : frames) {
                const QRect itsTitle(below.topLeft(), QSize(below.width(), title));
                const QRect itsStatus(QPoint(below.left(), below.bottom() + 1 - status),
                                      below.bottomRight());
                EXPECT_FALSE(frame.intersects(itsTitle)) << index;
                EXPECT_FALSE(frame.intersects(itsStatus)) << index;
            }
            frames.push_back(frame);
        }
    }
}

} // namespace
