/*
 * Keeps unconsumed key presses as one atomic count.
 */
#include "platform/os/os_keyboard.h"

#include <atomic>

namespace {

std::atomic<int> pendingPresses{0};

} // namespace

void OsPressKey() {
    pendingPresses.fetch_add(1);
}

bool OsKeyPending() {
    int waiting = pendingPresses.load();
    while (waiting > 0) {
        // A failed exchange reloads `waiting`, so the count cannot fall below zero.
        if (pendingPresses.compare_exchange_weak(waiting, waiting - 1)) {
            return true;
        }
    }
    return false;
}

void OsClearKeys() {
    pendingPresses.store(0);
}
