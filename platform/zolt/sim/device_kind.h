// The kinds of device a simulated network holds.
#pragma once

namespace zolt {

enum class DeviceKind { Memory, Temperature, Switch, Coupler, Counter };

} // namespace zolt
