// Takes arbitrary text as a `tressel-bus raw` step: no crash; a step taken is a wait, or a ROM of
// 8 bytes with a block of 1 to 1024 bytes, and a ROM step written back in its own form reads the
// same.
#include "tools/tressel-bus/raw_step.h"

#include "core/hex_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RawStep step;
    if (!ParseRawStep(text, &step)) {
        return 0;
    }
    if (step.isWait) {
        return 0;
    }
    if (step.rom.size() != 8 || step.block.empty() || step.block.size() > kMaxRawBlockBytes) {
        std::abort();
    }
    // The ROM as printed (last byte first), then the block: the same step again.
    std::string again;
    for (std::size_t i = step.rom.size(); i-- > 0;) {
        again += core::HexText(&step.rom[i], 1, "");
    }
    again += ":" + core::HexText(step.block.data(), step.block.size(), "");
    RawStep reread;
    if (!ParseRawStep(again, &reread) || reread.rom != step.rom || reread.block != step.block) {
        std::abort();
    }
    return 0;
}
