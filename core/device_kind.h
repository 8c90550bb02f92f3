// What each kind of bus device is called, in one row: the simulated network, the access methods
// of the cluster, `tressel-tag check` and `tressel-bus` all name a device kind through this
// table. A new kind is a new row (docs/adding.md).
#pragma once

#include <span>
#include <string_view>

namespace core {

enum class DeviceKind {
    // No device of one kind: an access method that reads the devices of its ROM list, or a
    // device that answered as none of the kinds below.
    None,
    Memory,
    Temperature,
    Switch,
    Coupler,
    Counter,
    // A thermometer whose scratchpad holds 1/16 degrees and a configuration byte.
    FineTemperature,
};
// A new kind goes last, and this with it: the build checks the table has a row for each.
inline constexpr DeviceKind kLastDeviceKind = DeviceKind::FineTemperature;

struct DeviceKindRow {
    DeviceKind kind;
    // The `kind` of a network file and the word the tools print: "temperature", "other".
    const char* name;
    // What a person reads in a finding: "temperature device", "branch coupler".
    const char* title;
    // The kind whose access methods read it: itself, or the kind it answers like (a thermometer
    // of another layout is read by the temperature access method).
    DeviceKind readAs;
};

// Every row, in the order of DeviceKind, None first.
std::span<const DeviceKindRow> DeviceKinds();
const DeviceKindRow& DeviceKindOf(DeviceKind kind);
inline const char* DeviceKindName(DeviceKind kind) {
    return DeviceKindOf(kind).name;
}
inline const char* DeviceKindTitle(DeviceKind kind) {
    return DeviceKindOf(kind).title;
}
// Whether a device of kind `actual` serves where a `needed` one is asked for.
inline bool DeviceKindServes(DeviceKind actual, DeviceKind needed) {
    return DeviceKindOf(actual).readAs == needed;
}
// The kind of a device named `name` (None never: it names no device); false for any other text.
bool DeviceKindFromName(std::string_view name, DeviceKind* kind);

} // namespace core
