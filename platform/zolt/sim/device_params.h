// The keys of a [[device]] table that belong to its kind: temperatures, input levels, counter
// pages and rates, memory files.
#pragma once

#include "platform/zolt/sim/load_context.h"
#include "platform/zolt/sim/network_files.h"
#include "platform/zolt/sim/sim_device.h"

#include <toml++/toml.h>

namespace zolt {

// Every key a device of `kind` may have (null-terminated), the common ones included.
const char* const* KeysOfKind(DeviceKind kind);

// Reads the kind's keys of `table` into `device`, whose kind is set.
bool ReadKindParameters(LoadContext& context, const toml::table& table, const FileSource& files,
                        SimDevice* device);

} // namespace zolt
