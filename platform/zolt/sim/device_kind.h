// The kinds of device a simulated network holds: the one device kind table of core.
#pragma once

#include "core/device_kind.h"

namespace zolt {

using core::DeviceKind;

} // namespace zolt
