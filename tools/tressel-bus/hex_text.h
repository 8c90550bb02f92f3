// Hex text as the tools take it on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Pairs of hex digits ("F5FF", either case) to bytes; nothing on an odd count or a non-hex digit.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// A ROM in its printed form, 16 hex digits from the last byte to the first, to its 8 bytes in
// ROM order; nothing when the text is not exactly that.
std::optional<std::vector<std::uint8_t>> ParsePrintedRom(std::string_view text);
