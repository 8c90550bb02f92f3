/*
 * Holds the names of the device kinds in a constant table that is indexed by the enum's value. The
 * build checks that order, so a lookup by kind needs no search, while a lookup by name goes
 * through the rows. The `readAs` column lets a temperature16 device serve where a temperature one
 * is needed.
 */
#include "core/device_kind.h"

#include <cstddef>
#include <iterator>

namespace core {

namespace {

constexpr DeviceKindRow kRows[] = {
    {.kind = DeviceKind::None, .name = "other", .title = "device", .readAs = DeviceKind::None},
    {.kind = DeviceKind::Memory,
     .name = "memory",
     .title = "memory device",
     .readAs = DeviceKind::Memory},
    {.kind = DeviceKind::Temperature,
     .name = "temperature",
     .title = "temperature device",
     .readAs = DeviceKind::Temperature},
    {.kind = DeviceKind::Switch,
     .name = "switch",
     .title = "dual-channel switch",
     .readAs = DeviceKind::Switch},
    {.kind = DeviceKind::Coupler,
     .name = "coupler",
     .title = "branch coupler",
     .readAs = DeviceKind::Coupler},
    {.kind = DeviceKind::Counter,
     .name = "counter",
     .title = "counter",
     .readAs = DeviceKind::Counter},
    {.kind = DeviceKind::FineTemperature,
     .name = "temperature16",
     .title = "1/16-degree temperature device",
     .readAs = DeviceKind::Temperature},
};

// A row's place is its kind's value, so a lookup is an index.
constexpr bool RowsInKindOrder() {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (static_cast<std::size_t>(kRows[i].kind) != i) {
            return false;
        }
    }
    // The loop alone would accept a table whose last rows are absent. With FineTemperature as 6,
    // there must be 7 rows.
    return static_cast<std::size_t>(kLastDeviceKind) + 1 == std::size(kRows);
}
static_assert(RowsInKindOrder(), "one row per DeviceKind, in its order");

} // namespace

std::span<const DeviceKindRow> DeviceKinds() {
    return kRows;
}

// A value outside the enum gets the None row, so the reference is valid for whatever number was
// cast to a kind.
const DeviceKindRow& DeviceKindOf(DeviceKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(kRows) ? kRows[index] : kRows[0];
}

// On false `*kind` is left as it was, so the caller must test the result first.
bool DeviceKindFromName(std::string_view name, DeviceKind* kind) {
    for (const DeviceKindRow& row : kRows) {
        if (row.kind != DeviceKind::None && name == row.name) {
            *kind = row.kind;
            return true;
        }
    }
    return false;
}

} // namespace core
