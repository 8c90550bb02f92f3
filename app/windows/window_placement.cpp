#include "app/windows/window_placement.h"

#include <algorithm>

int FittedWindowHeight(int grownHeight, int availableHeight, int frameHeight) {
    if (availableHeight <= 0) {
        return grownHeight;
    }
    const int limit = std::max(1, availableHeight - std::max(0, frameHeight));
    return std::min(grownHeight, limit);
}

QRect ReadingsWindowPlace(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                          int reserveWidth) {
    const int left = mainFrame.right() + 1 + kWindowGap;
    const int room = available.right() + 1 - left - std::max(0, reserveWidth) - kWindowGap;
    const int width = std::max(kReadingsMinWidth, std::min(wanted.width(), room));
    const int height = std::min(wanted.height(), available.height());
    return {left, available.top(), width, height};
}

QPoint TagWindowPlace(const QRect& available, int besideRight, const QSize& frame, int index) {
    const int first = besideRight + 1 + kWindowGap;
    const int step = frame.width() + kWindowGap;
    const int room = available.right() + 1 - first;
    // At least one column, even on a screen too narrow for it: the cascade then starts there.
    const int columns = std::max(1, step > 0 ? (room + kWindowGap) / step : 1);
    const int column = std::min(std::max(index, 0), columns - 1);
    const int cascaded = std::max(index, 0) - column;
    int x = first + column * step + cascaded * kCascadeStep;
    int y = available.top() + cascaded * kCascadeStep;
    // Kept on the screen: pulled back left and up where the cascade would run off it.
    x = std::max(available.left(), std::min(x, available.right() + 1 - frame.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - frame.height()));
    return {x, y};
}

QRect KeptOnScreen(const QRect& window, const QRect& available) {
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    const int x =
        std::max(available.left(), std::min(window.left(), available.right() + 1 - width));
    const int y =
        std::max(available.top(), std::min(window.top(), available.bottom() + 1 - height));
    return {x, y, width, height};
}
