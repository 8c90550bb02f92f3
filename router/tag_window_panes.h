// The window-free part of a tag window: which of its two text panes a pass is written into, and
// how far the window grows at the end of a pass. The tag window keeps showing its last complete
// pass in the front pane while the next pass fills the working pane.
#pragma once

struct TagWindowPanes {
    // Nonzero: the next pass is written into pane B; zero: into pane A. A window starts with B,
    // behind A, which shows one empty line until the first pass ends.
    int fillPaneB = 1;
};

// 1 when the working pane of the current pass is B, 0 when it is A.
inline int WorkingPaneIsB(const TagWindowPanes& panes) {
    return panes.fillPaneB != 0 ? 1 : 0;
}

// At the end of a pass the working pane came to the front; the next pass fills the other one.
inline void SwapPanes(TagWindowPanes& panes) {
    panes.fillPaneB = panes.fillPaneB != 0 ? 0 : 1;
}

// The window's height after a pass of `lineCount` lines of `lineHeight` pixels: when they do not
// fit the working pane's `paneHeight`, the window grows so that the pane is lines × height + 25
// pixels high. It never shrinks. Saturates instead of overflowing.
int GrownWindowHeight(int lineCount, int lineHeight, int paneHeight, int windowHeight);
