/*
 * Checks that key presses are counted, not just flagged: each true OsKeyPending uses up one, and
 * OsClearKeys drops those still waiting.
 */
#include "platform/os/os_keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(PendingKey, EachPressIsConsumedOnce) {
    OsClearKeys();
    EXPECT_FALSE(OsKeyPending());
    OsPressKey();
    OsPressKey();
    EXPECT_TRUE(OsKeyPending());
    EXPECT_TRUE(OsKeyPending());
    EXPECT_FALSE(OsKeyPending());
}

TEST(PendingKey, ClearDropsWaitingPresses) {
    OsPressKey();
    OsPressKey();
    OsClearKeys();
    EXPECT_FALSE(OsKeyPending());
}

} // namespace
