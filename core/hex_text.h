// Hex text in and out: digits of either case are read, upper-case digits are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The value of one hex digit, or -1 when `c` is none.
int HexDigitValue(char c);

// The byte two hex digits write, high digit first, or -1 when either is not a hex digit.
int HexByteValue(char high, char low);

// The upper-case hex digit of the low four bits of `nibble`.
char HexDigitChar(unsigned nibble);

// Pairs of hex digits with nothing between them ("F5ff") to their bytes in text order; nothing
// on an odd number of characters or on any character that is not a hex digit.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// Each of the `count` bytes as two hex digits, in order, with `separator` between two bytes:
// "ABCD" with none, "AB CD" with a blank.
std::string HexText(const std::uint8_t* bytes, std::size_t count, std::string_view separator = {});

} // namespace core
