// Reading a network description (TOML) into a SimNetwork. Every problem is reported as
// "file:line:column: problem" for the first one found; nothing is half-loaded.
#pragma once

#include "platform/zolt/sim/network_files.h"
#include "platform/zolt/sim/sim_network.h"

#include <string>
#include <string_view>

namespace zolt {

// Parses `text`, named `sourceName` in messages; tag image paths are read from `files`.
bool ParseNetwork(std::string_view text, const std::string& sourceName, const FileSource& files,
                  SimNetwork* out, std::string* error);

// Reads the network file at `path`; its tag image paths are relative to its folder.
bool LoadNetworkFile(const std::string& path, SimNetwork* out, std::string* error);

// The demo network compiled into the driver.
bool LoadBuiltInDemo(SimNetwork* out, std::string* error);

} // namespace zolt
