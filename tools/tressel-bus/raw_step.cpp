/*
 * Splits the text of one step at its first colon into either a wait or a ROM with its block, and
 * reports whether it was well formed.
 */
#include "tools/tressel-bus/raw_step.h"

#include "tools/tressel-bus/hex_text.h"

#include <charconv>

bool ParseRawStep(std::string_view text, RawStep* step) {
    step->text = std::string(text);
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const auto head = text.substr(0, colon);
    const auto tail = text.substr(colon + 1);
    if (head == "wait") {
        const auto end = tail.data() + tail.size();
        const auto [ptr, ec] = std::from_chars(tail.data(), end, step->waitMs);
        step->isWait = true;
        // The number must fill the whole tail and fit 32 bits: wait:250 passes, while wait:25x and
        // wait:4294967296 do not.
        return !tail.empty() && ec == std::errc() && ptr == end;
    }
    auto rom = ParsePrintedRom(head);
    auto block = ParseHexBytes(tail);
    if (!rom || !block || block->empty() || block->size() > kMaxRawBlockBytes)
        return false;
    step->rom = *rom;
    step->block = *block;
    return true;
}
