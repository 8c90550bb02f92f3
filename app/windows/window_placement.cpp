/*
 * Computes window frames from screen rectangles and sizes, keeping no state. QRect's right() and
 * bottom() name the last pixel inside, so 1 is added wherever the edge past it is needed. For tag
 * windows TagWindowSlots lists the free columns; the index modulo their number picks the slot, and
 * the quotient is the round, which moves the top down and the bottom up. The three tag window
 * functions therefore agree only when they are given the same rectangles, frame width and title
 * height.
 */
#include "app/windows/window_placement.h"

#include <algorithm>
#include <cmath>
#include <vector>

int FittedWindowHeight(int grownHeight, int availableHeight, int frameHeight) {
    if (availableHeight <= 0) {
        return grownHeight;
    }
    // With 800 available and a frame of 30, a wanted 900 becomes 770. The limit stays at 1 or more
    // even where the frame alone fills the screen.
    const int limit = std::max(1, availableHeight - std::max(0, frameHeight));
    return std::min(grownHeight, limit);
}

QRect ReadingsWindowPlace(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                          int reserveWidth, int titleHeight) {
    const int left = mainFrame.right() + 1 + kWindowGap;
    // Only the minimum width is tested, not the reserve: on a 1024 wide screen with a main frame
    // 600 wide, 1024 - 604 = 420 is below 480, so the window cascades instead. With `titleHeight`
    // 0 it stays beside the main window, even past the right edge.
    if (titleHeight > 0 && available.right() + 1 - left < kReadingsMinWidth) {
        // No room beside the main window: a title bar lower and to the right of it, on the
        // screen, so that its title stays in view.
        const QPoint corner(available.left() + titleHeight, available.top() + titleHeight);
        return {corner, QSize(std::min(wanted.width(), available.right() + 1 - corner.x()),
                              std::min(wanted.height(), available.bottom() + 1 - corner.y()))};
    }
    // The reserve gives way before the minimum width does. On a 1920 wide screen with `left` 604
    // and a reserve of 350, the room is 1920 - 604 - 350 - 4 = 962.
    const int room = available.right() + 1 - left - std::max(0, reserveWidth) - kWindowGap;
    const int width = std::max(kReadingsMinWidth, std::min(wanted.width(), room));
    const int height = std::min(wanted.height(), available.height());
    return {left, available.top(), width, height};
}

QRect KeptOnScreen(const QRect& window, const QRect& available) {
    // The size is cut before the position is worked out, so the right and bottom limits can't fall
    // before the screen's left and top. A window 400 wide at x 2000 on a 1920 wide screen moves to
    // 1520.
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    const int x =
        std::max(available.left(), std::min(window.left(), available.right() + 1 - width));
    const int y =
        std::max(available.top(), std::min(window.top(), available.bottom() + 1 - height));
    return {x, y, width, height};
}

namespace {

// Room for a window's title and a few of its lines, at the least.
int LowestRoom(int titleHeight) {
    // A missing or tiny title bar counts as 16, so the result is at least 64.
    return 4 * std::max(titleHeight, 16);
}

// The slots of tag windows: the columns right of `besideRight`, then those below `mainFrame`.
std::vector<QPoint> TagWindowSlots(const QRect& available, int besideRight, const QRect& mainFrame,
                                   int frameWidth, int titleHeight) {
    // At least 1, so that a zero or negative width can't keep the column loop from moving on.
    const int width = std::max(1, frameWidth);
    const int lowest = LowestRoom(titleHeight);
    std::vector<QPoint> places;
    const auto addColumns = [&](int left, int right, int top) {
        if (available.bottom() + 1 - top < lowest) {
            return;
        }
        // Only whole columns count: from 1200 on a 1920 wide screen, frames 350 wide start at 1200
        // and 1554, and a third would not fit.
        for (int x = left; x + width <= right + 1; x += width + kWindowGap) {
            places.emplace_back(x, top);
        }
    };
    addColumns(std::max(available.left(), besideRight + 1 + kWindowGap), available.right(),
               available.top());
    // These columns end at the main window's right edge, so they can't run under the ones beside
    // it.
    addColumns(available.left(), std::min(available.right(), mainFrame.right()),
               std::max(available.top(), mainFrame.bottom() + 1 + kWindowGap));
    if (places.empty()) {
        // No room beside or below: on with the cascade the main and readings windows began, two
        // title bars in, so that neither title is covered.
        const int step = std::max(titleHeight, 1);
        places.emplace_back(std::min(available.left() + 2 * step,
                                     std::max(available.left(), available.right() + 1 - width)),
                            std::min(available.top() + 2 * step, available.bottom() + 1 - lowest));
    }
    // Never empty, which the divisions by the slot count rely on.
    return places;
}

} // namespace

QPoint TiledTagWindowPlace(const QRect& available, int besideRight, const QRect& mainFrame,
                           int frameWidth, int titleHeight, int index) {
    const int lowest = LowestRoom(titleHeight);
    const std::vector<QPoint> places =
        TagWindowSlots(available, besideRight, mainFrame, frameWidth, titleHeight);
    const int count = static_cast<int>(places.size());
    const int at = std::max(index, 0);
    // With 3 slots, index 7 goes to slot 1 in round 2, two title bars below that slot's first
    // window.
    QPoint place = places[static_cast<std::size_t>(at % count)];
    // Later rounds a title bar lower each; never so low that the title leaves the screen.
    place.ry() = std::min(place.y() + (at / count) * std::max(titleHeight, 1),
                          available.bottom() + 1 - lowest);
    // Applied last, so on a screen too low for the least room the top edge wins and the title
    // stays in view.
    place.ry() = std::max(place.y(), available.top());
    return place;
}

int TagWindowSlotCount(const QRect& available, int besideRight, const QRect& mainFrame,
                       int frameWidth, int titleHeight) {
    return static_cast<int>(
        TagWindowSlots(available, besideRight, mainFrame, frameWidth, titleHeight).size());
}

int TagWindowBottom(const QRect& available, int besideRight, const QRect& mainFrame, int frameWidth,
                    int titleHeight, int statusHeight, int index) {
    const int count =
        TagWindowSlotCount(available, besideRight, mainFrame, frameWidth, titleHeight);
    // The same round as in TiledTagWindowPlace. With 3 slots, index 7 is in round 2, so a status
    // height of 24 ends the window 48 above the screen's bottom.
    const int round = std::max(index, 0) / count;
    const QPoint top =
        TiledTagWindowPlace(available, besideRight, mainFrame, frameWidth, titleHeight, index);
    const int bottom = available.bottom() + 1 - round * std::max(statusHeight, 1);
    // After many rounds the falling top and the rising bottom would meet; this keeps the least
    // room between them.
    return std::max(bottom, top.y() + LowestRoom(titleHeight));
}

std::vector<QRect> TiledFrames(const QRect& available, int count) {
    std::vector<QRect> frames;
    if (count <= 0 || available.isEmpty()) {
        return frames;
    }
    // About as many columns to rows as the screen is wide to high, and no column left empty.
    const double aspect = double(available.width()) / available.height();
    const int wanted = static_cast<int>(std::ceil(std::sqrt(count * aspect)));
    // Rows are worked out first and the columns again from them, to drop columns the windows can't
    // fill. Four windows on 1920 x 1080 want 3 columns, which takes 2 rows, and 2 rows need only 2
    // columns.
    const int byRows = (count + std::clamp(wanted, 1, count) - 1) / std::clamp(wanted, 1, count);
    const int columns = (count + byRows - 1) / byRows;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Multiplying before dividing gives neighbouring cells a common edge and lets the last one
        // end at the screen's edge: a width of 1000 in 3 columns splits at 333 and 666.
        const int left = available.left() + available.width() * column / columns;
        const int right = available.left() + available.width() * (column + 1) / columns;
        const int top = available.top() + available.height() * row / rows;
        const int bottom = available.top() + available.height() * (row + 1) / rows;
        // The gap comes off the right and lower sides only, and not in the last column or row, so
        // the grid reaches the screen's edges.
        const int gap = column + 1 < columns ? kWindowGap : 0;
        const int under = row + 1 < rows ? kWindowGap : 0;
        frames.emplace_back(left, top, std::max(1, right - left - gap),
                            std::max(1, bottom - top - under));
    }
    return frames;
}

std::vector<QRect> CascadedFrames(const QRect& available, const std::vector<QSize>& sizes,
                                  int titleHeight) {
    std::vector<QRect> frames;
    const int step = std::max(titleHeight, 1);
    // A window keeps at least its title and a few lines in view below the last step.
    const int lowest = std::min(available.height(), 8 * step);
    // At a height of 1080 and a step of 28, `lowest` is 224 and there are 856 / 28 + 1 = 31 steps.
    // Window 31 then starts round 1 at the top, 28 further right.
    const int steps = std::max(1, (available.height() - lowest) / step + 1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int index = static_cast<int>(i);
        const int round = index / steps;
        const int down = index % steps;
        // The right shift stops while eight steps of width, or the whole of a narrower screen, are
        // left; later windows then share that x.
        const int x = std::min(available.left() + (down + round) * step,
                               available.right() + 1 - std::min(available.width(), 8 * step));
        const int y = available.top() + down * step;
        // Sizes are only ever cut, never stretched: a small window keeps its own.
        const int width = std::max(1, std::min(sizes[i].width(), available.right() + 1 - x));
        const int height = std::max(1, std::min(sizes[i].height(), available.bottom() + 1 - y));
        frames.emplace_back(x, y, width, height);
    }
    return frames;
}
