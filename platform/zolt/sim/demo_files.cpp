/*
 * Finds a built-in demo file by its exact name, scanning the table in order.
 */
#include "platform/zolt/sim/demo_files.h"

namespace zolt {

const DemoFile* FindDemoFile(std::string_view name) {
    for (std::size_t i = 0; i < kDemoFileCount; ++i) {
        if (name == kDemoFiles[i].name) {
            return &kDemoFiles[i];
        }
    }
    return nullptr;
}

} // namespace zolt
