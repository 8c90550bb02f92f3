// The demo network's files (examples/demo), compiled into the driver at build time.
#pragma once

#include <cstddef>
#include <string_view>

namespace zolt {

struct DemoFile {
    const char* name; // file name within examples/demo
    const unsigned char* data;
    std::size_t size;
};

inline constexpr const char* kDemoNetworkFileName = "network.toml";

// The file called `name`, or null.
const DemoFile* FindDemoFile(std::string_view name);

// Filled in by the file generated at build time.
extern const DemoFile kDemoFiles[];
extern const std::size_t kDemoFileCount;

} // namespace zolt
