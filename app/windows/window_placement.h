// Where the program's windows go on a screen, and how tall a tag window may grow there. Plain
// arithmetic on rectangles, so that it can be tried on any screen size without one.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// Space left between two windows placed side by side.
inline constexpr int kWindowGap = 4;
// A readings window placed beside the main window is never made narrower than this.
inline constexpr int kReadingsMinWidth = 480;

// The height a tag window takes for a wanted `grownHeight`: never more than `availableHeight`
// (the screen's height less task bars) less `frameHeight` (title bar and borders), so that its
// last line is reachable. `availableHeight` <= 0: the screen is unknown and nothing is limited.
int FittedWindowHeight(int grownHeight, int availableHeight, int frameHeight);

// The frame rectangle of the readings window, top-aligned to the right of `mainFrame`: as wide as
// `wanted` but leaving `reserveWidth` (a tag window) free at the screen's right, and never
// narrower than kReadingsMinWidth nor past the screen's bottom. Where the screen has no room for
// that beside the main window and `titleHeight` (the main window's title bar) is given, a title
// bar lower and to the right of the main window's corner instead, wholly on the screen.
QRect ReadingsWindowPlace(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                          int reserveWidth, int titleHeight = 0);

// The top-left frame corner of the `index`-th tag window of frame width `frameWidth` in the room
// the other windows leave: the columns right of x = `besideRight` (the readings window's frame)
// and then the columns below `mainFrame`, each a slot. Once every slot holds a window the next
// ones go into the slots again, each `titleHeight` lower than the one before in its slot, so
// that every window's title bar stays in view. Without any room, one slot two title bars in from
// the screen's corner, below the cascaded main and readings windows' titles.
QPoint TiledTagWindowPlace(const QRect& available, int besideRight, const QRect& mainFrame,
                           int frameWidth, int titleHeight, int index);

// How many tag windows TiledTagWindowPlace puts side by side before it stacks them.
int TagWindowSlotCount(const QRect& available, int besideRight, const QRect& mainFrame,
                       int frameWidth, int titleHeight);

// How far down (y past the frame's bottom) the `index`-th tag window of TiledTagWindowPlace may
// grow: the screen's bottom for the first round of slots, and each later round `statusHeight`
// (a status bar and the frame's bottom edge) higher than the one before, so that a window
// stacked over others leaves their status bars in view as well as their titles. Never less than
// a few lines below the window's top.
int TagWindowBottom(const QRect& available, int besideRight, const QRect& mainFrame, int frameWidth,
                    int titleHeight, int statusHeight, int index);

// `window` moved (and where it is larger, shrunk) so that it lies wholly on `available`: a place
// saved on a larger screen, or one a restore shifted by a frame the window no longer has.
QRect KeptOnScreen(const QRect& window, const QRect& available);

// The frames of `count` windows tiled on `available`: a grid of about as many columns to rows as
// the screen is wide to high, each frame a cell less the gap, filled row by row.
std::vector<QRect> TiledFrames(const QRect& available, int count);

// The frames of windows of frame sizes `sizes` cascaded on `available`: each next one a title bar
// (`titleHeight`) lower and to the right, so that, raised in this order, no window covers a title
// bar of one before it; each shrunk to fit the screen from there. When the screen's height has no
// room for another step the cascade starts again at the top, one title bar's width further right.
std::vector<QRect> CascadedFrames(const QRect& available, const std::vector<QSize>& sizes,
                                  int titleHeight);
