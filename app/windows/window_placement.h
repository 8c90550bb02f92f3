// Where the program's windows go on a screen, and how tall a tag window may grow there. Plain
// arithmetic on rectangles, so that it can be tried on any screen size without one.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Space left between two windows placed side by side.
inline constexpr int kWindowGap = 4;
// A readings window placed beside the main window is never made narrower than this.
inline constexpr int kReadingsMinWidth = 480;
// How far each tag window that no longer fits side by side is moved from the one before.
inline constexpr int kCascadeStep = 24;

// The height a tag window takes for a wanted `grownHeight`: never more than `availableHeight`
// (the screen's height less task bars) less `frameHeight` (title bar and borders), so that its
// last line is reachable. `availableHeight` <= 0: the screen is unknown and nothing is limited.
int FittedWindowHeight(int grownHeight, int availableHeight, int frameHeight);

// The frame rectangle of the readings window, top-aligned to the right of `mainFrame`: as wide as
// `wanted` but leaving `reserveWidth` (a tag window) free at the screen's right, and never
// narrower than kReadingsMinWidth nor past the screen's bottom.
QRect ReadingsWindowPlace(const QRect& available, const QRect& mainFrame, const QSize& wanted,
                          int reserveWidth);

// The top-left frame corner of the `index`-th tag window (0 first) of frame size `frame`, placed
// right of x = `besideRight`: side by side at the screen's top while there is room, then each
// further one cascaded from the last one that fitted, kept on the screen.
QPoint TagWindowPlace(const QRect& available, int besideRight, const QSize& frame, int index);

// `window` moved (and where it is larger, shrunk) so that it lies wholly on `available`: a place
// saved on a larger screen, or one a restore shifted by a frame the window no longer has.
QRect KeptOnScreen(const QRect& window, const QRect& available);
