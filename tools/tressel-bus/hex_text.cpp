/*
 * Passes the tools' two hex formats to the core parsers and copies a parsed ROM into a vector, so
 * that both functions return the same type.
 */
#include "tools/tressel-bus/hex_text.h"

#include "core/hex_text.h"
#include "core/rom.h"

#include <iterator>

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    return core::ParseHexBytes(text);
}

std::optional<std::vector<std::uint8_t>> ParsePrintedRom(std::string_view text) {
    const auto rom = core::Rom::Parse(text);
    if (!rom)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::begin(rom->bytes), std::end(rom->bytes));
}
