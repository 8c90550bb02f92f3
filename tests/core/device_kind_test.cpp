/*
 * Checks the device kind table in both directions, kind to name and name to kind, so that the two
 * lookups cannot drift apart when a row is added.
 */
#include "core/device_kind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DeviceKinds, EveryNamedKindIsFoundByItsNameAndNoOtherText) {
    std::set<std::string> names;
    for (const core::DeviceKindRow& row : core::DeviceKinds()) {
        EXPECT_TRUE(names.insert(row.name).second) << "two kinds named " << row.name;
        EXPECT_EQ(core::DeviceKindName(row.kind), std::string(row.name));
        // Starts as None, which no row reaching the comparison below has, so a lookup that returns
        // true without storing a kind fails.
        core::DeviceKind found = core::DeviceKind::None;
        const bool named = core::DeviceKindFromName(row.name, &found);
        if (row.kind == core::DeviceKind::None) {
            EXPECT_FALSE(named) << "a file may not name a device of no kind";
        } else {
            EXPECT_TRUE(named) << row.name;
            EXPECT_EQ(found, row.kind) << row.name;
        }
    }
    for (const char* text : {"", "Temperature", "temperature ", "thermometer"}) {
        // Starts as a real kind, so a refused lookup that still stored None would show.
        core::DeviceKind kind = core::DeviceKind::Counter;
        EXPECT_FALSE(core::DeviceKindFromName(text, &kind)) << text;
        EXPECT_EQ(kind, core::DeviceKind::Counter) << "left as it was";
    }
}

} // namespace
