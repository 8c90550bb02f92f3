/*
 * Computes window sizes and corners from the rectangles passed in and keeps no state between
 * calls. QRect's right() and bottom() name the last pixel inside, so the sums add 1 to get the
 * edge just beyond. Where limits conflict, the outer std::max decides, which favours a minimum
 * size or the screen's top left corner.
 */
#include "app/windows/window_placement.h"

#include <algorithm>
#include <vector>

int FittedWindowHeight(int grownHeight, int availableHeight, int frameHeight) {
    if (availableHeight <= 0) {
        return grownHeight;
    }
    // With 1000 pixels available and a frame of 30 the limit is 970, so a wanted 1200 becomes 970.
    const int limit = std::max(1, availableHeight - std::max(0, frameHeight));
    return std::min(grownHeight, limit);
}

QRect ReadingsWindowPlace(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                          int reserveWidth) {
    const int left = mainFrame.right() + 1 + kWindowGap;
    const int room = available.right() + 1 - left - std::max(0, reserveWidth) - kWindowGap;
    // The minimum wins over the room: on a narrow screen the window keeps 480 pixels and may reach
    // past the right edge.
    const int width = std::max(kReadingsMinWidth, std::min(wanted.width(), room));
    const int height = std::min(wanted.height(), available.height());
    return {left, available.top(), width, height};
}

QRect KeptOnScreen(const QRect& window, const QRect& available) {
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    // The size is cut first, so a position that fits exists. On a screen 1920 wide from 0, a
    // window 800 wide at 1500 moves to 1120.
    const int x =
        std::max(available.left(), std::min(window.left(), available.right() + 1 - width));
    const int y =
        std::max(available.top(), std::min(window.top(), available.bottom() + 1 - height));
    return {x, y, width, height};
}

QPoint TiledTagWindowPlace(const QRect& available, int besideRight, const QRect& mainFrame,
                           int frameWidth, int titleHeight, int index) {
    const int width = std::max(1, frameWidth);
    // Room for a window's title and a few of its lines, at the least.
    const int lowest = 4 * std::max(titleHeight, 16);
    std::vector<QPoint> places;
    const auto addColumns = [&](int left, int right, int top) {
        if (available.bottom() + 1 - top < lowest) {
            return;
        }
        // For a width of 344, a left of 1204 and a screen ending at 1920, the columns start at
        // 1204 and 1552; a third at 1900 would not fit.
        for (int x = left; x + width <= right + 1; x += width + kWindowGap) {
            places.emplace_back(x, top);
        }
    };
    addColumns(std::max(available.left(), besideRight + 1 + kWindowGap), available.right(),
               available.top());
    addColumns(available.left(), std::min(available.right(), mainFrame.right()),
               std::max(available.top(), mainFrame.bottom() + 1 + kWindowGap));
    if (places.empty()) {
        places.emplace_back(std::max(available.left(), available.right() + 1 - width),
                            available.top());
    }
    const int count = static_cast<int>(places.size());
    const int at = std::max(index, 0);
    // With 2 places, index 5 takes the second place in round 2, two title heights below its top.
    QPoint place = places[static_cast<std::size_t>(at % count)];
    // Later rounds a title bar lower each; never so low that the title leaves the screen.
    place.ry() = std::min(place.y() + (at / count) * std::max(titleHeight, 1),
                          available.bottom() + 1 - lowest);
    place.ry() = std::max(place.y(), available.top());
    return place;
}
