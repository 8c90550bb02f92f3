/*
 * Holds the constant table that describes the reading kinds and the two ways to reach it: all rows
 * as a span, or one row by its kind. Lookup is plain indexing, so it depends on row order; two
 * constexpr checks stop the build when the order, the row count or a field the consumers rely on
 * does not hold. Nothing here changes at run time, and the references handed out stay valid for
 * the whole program.
 */
#include "readings/reading_kinds.h"

#include <cstddef>
#include <string_view>

namespace {

// Designated initializers must follow the member order of ReadingKindRow, and a member left out
// becomes null, zero or false. A null unit, as for velocity and count, differs from "": null means
// the tag names the unit, the empty text means there is none.
constexpr ReadingKindRow kRows[] = {
    {
        .kind = ReadingKind::Temperature,
        .name = "temperature",
        .valueName = "temperature",
        .perChannel = false,
        .unit = "°C",
        .places = 4, // 1/16 °C exactly
        .resolution = 0.0625,
        .keyDetail = KeyDetail::None,
        .component = "sensor",
        .deviceClass = "temperature",
        .stateClass = "measurement",
        .deviceModel = "temperature device",
        .metric = "tressel_temperature",
        .metricHelp = "The sensor's last good temperature.",
        .metricCounter = false,
        .channelOn = nullptr,
        .channelOff = nullptr,
        .valueSuffix = nullptr,
        .onOffAxis = false,
    },
    {
        .kind = ReadingKind::Level,
        .name = "level",
        .valueName = "channel",
        .perChannel = true,
        .unit = "",
        .places = 0,
        .resolution = 1,
        .keyDetail = KeyDetail::ChannelMask,
        .component = "binary_sensor",
        .deviceClass = nullptr,
        .stateClass = nullptr,
        .deviceModel = "switch or coupler",
        .metric = "tressel_level",
        .metricHelp = "The channel's last good level: 1 high, 0 low.",
        .metricCounter = false,
        .channelOn = "HIGH",
        .channelOff = "LOW",
        .valueSuffix = nullptr,
        .onOffAxis = true,
    },
    {
        .kind = ReadingKind::Activity,
        .name = "activity",
        .valueName = "channel",
        .perChannel = true,
        .unit = "",
        .places = 0,
        .resolution = 1,
        .keyDetail = KeyDetail::ChannelMask,
        .component = "binary_sensor",
        .deviceClass = nullptr,
        .stateClass = nullptr,
        .deviceModel = "switch or coupler",
        .metric = "tressel_activity",
        .metricHelp = "The channel's last good activity latch: 1 active, 0 not.",
        .metricCounter = false,
        .channelOn = "YES",
        .channelOff = "NO",
        .valueSuffix = nullptr,
        .onOffAxis = true,
    },
    {
        .kind = ReadingKind::OnList,
        .name = "on-list",
        .valueName = "answering",
        .perChannel = false,
        .unit = "",
        .places = 0,
        .resolution = 1,
        .keyDetail = KeyDetail::None,
        .component = "sensor",
        .deviceClass = nullptr,
        .stateClass = "measurement",
        .deviceModel = "bus device", // it has no device of its own
        .metric = "tressel_devices_answering",
        .metricHelp = "How many devices of the sensor's list answered at its last good reading.",
        .metricCounter = false,
        .channelOn = nullptr,
        .channelOff = nullptr,
        .valueSuffix = " answering",
        .onOffAxis = false,
    },
    {
        .kind = ReadingKind::Velocity,
        .name = "velocity",
        .valueName = "velocity",
        .perChannel = false,
        .unit = nullptr,
        .places = 2,
        .resolution = 0.01,
        .keyDetail = KeyDetail::CounterPage,
        .component = "sensor",
        .deviceClass = nullptr,
        .stateClass = "measurement",
        .deviceModel = "counter device",
        .metric = "tressel_velocity",
        .metricHelp = "The sensor's last good velocity.",
        .metricCounter = false,
        .channelOn = nullptr,
        .channelOff = nullptr,
        .valueSuffix = nullptr,
        .onOffAxis = false,
    },
    {
        .kind = ReadingKind::Count,
        .name = "count",
        .valueName = "count",
        .perChannel = false,
        .unit = nullptr,
        .places = 2,
        .resolution = 0.01,
        .keyDetail = KeyDetail::CounterPage,
        .component = "sensor",
        .deviceClass = nullptr,
        .stateClass = "total_increasing",
        .deviceModel = "counter device",
        .metric = "tressel_count",
        .metricHelp = "The sensor's last good count.",
        .metricCounter = true,
        .channelOn = nullptr,
        .channelOff = nullptr,
        .valueSuffix = nullptr,
        .onOffAxis = false,
    },
};

// A row's place is its kind's value, so a lookup is an index.
constexpr bool RowsInKindOrder() {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        // Row 2 must hold the kind whose value is 2; swapped rows would give each of the two kinds
        // the other's name and places.
        if (static_cast<std::size_t>(kRows[i].kind) != i) {
            return false;
        }
    }
    // The loop alone would accept a table that lacks its last rows. With six rows kLastReadingKind
    // must be 5; if it moves on to 6 without a new row, 7 against 6 fails the build.
    return static_cast<std::size_t>(kLastReadingKind) + 1 == std::size(kRows);
}
static_assert(RowsInKindOrder(), "one row per ReadingKind, in its order");

// What the consumers take for granted of a row: the texts they append are there, the places have
// an exact scale, a channel per value has its two words, a sensor component its state class.
constexpr bool RowsComplete() {
    for (const ReadingKindRow& row : kRows) {
        // Has to come first, because the string_view made from `component` further down must not
        // be built from null.
        if (row.name == nullptr || row.valueName == nullptr || row.component == nullptr ||
            row.deviceModel == nullptr || row.metric == nullptr || row.metricHelp == nullptr) {
            return false;
        }
        // The upper limit keeps the scale lookup in ValueAtResolution inside its array. Written as
        // !(resolution > 0), the test also refuses NaN, besides the 0 of a row that leaves the
        // member out.
        if (row.places < 0 || row.places > kMostValuePlaces || !(row.resolution > 0)) {
            return false;
        }
        // Rejects a per-channel row that lacks either word, and a single-value row that has both.
        if (row.perChannel != (row.channelOn != nullptr && row.channelOff != nullptr)) {
            return false;
        }
        // A string_view compares characters; == on the bare pointers would compare addresses.
        const std::string_view component = row.component;
        if (component != "sensor" && component != "binary_sensor") {
            return false;
        }
        // Level and activity are binary sensors, so they may leave the state class null.
        if (component == "sensor" && row.stateClass == nullptr) {
            return false;
        }
    }
    return true;
}
static_assert(RowsComplete(), "every reading kind row holds what its consumers read");

} // namespace

std::span<const ReadingKindRow> ReadingKinds() {
    return kRows;
}

const ReadingKindRow& ReadingKindOf(ReadingKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    // A value outside the table, say 6 with six rows, gets the temperature row instead of a read
    // past the end; a negative one converts to a huge index and ends there too.
    return index < std::size(kRows) ? kRows[index] : kRows[0];
}
