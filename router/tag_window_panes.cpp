/*
 * Computes the window height in 64 bits, so large products cannot overflow before the cap.
 */
#include "router/tag_window_panes.h"

#include <cstdint>
#include <limits>

int GrownWindowHeight(int lineCount, int lineHeight, int paneHeight, int windowHeight) {
    const std::int64_t needed = static_cast<std::int64_t>(lineCount) * lineHeight;
    if (needed <= paneHeight) {
        return windowHeight;
    }
    // 20 lines of 16 pixels, pane 200, window 300: 320 + 25 - 200 + 300 = 445.
    const std::int64_t grown = needed + 25 - paneHeight + windowHeight;
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    return static_cast<int>(grown > kMax ? kMax : grown);
}
