/*
 * Keeps one window slot per tag index and checks the index before each lookup by tag.
 */
#include "app/tag_windows.h"

TClusterForm* TagWindows[kTagWindowCount] = {};

TClusterForm* TagWindowAt(int tag) {
    if (tag < 0 || tag >= kTagWindowCount) {
        return nullptr;
    }
    return TagWindows[tag];
}

void HideVisibleTagWindow(int tag) {
    TClusterForm* window = TagWindowAt(tag);
    if (window != nullptr && window->isVisible()) {
        window->hide();
    }
}

void DeleteTagWindows() {
    // Taken by reference so that the slot itself is emptied, not a copy.
    for (TClusterForm*& window : TagWindows) {
        delete window;
        window = nullptr;
    }
}
