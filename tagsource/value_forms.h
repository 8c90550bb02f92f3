// How an element's value is written in a tag source, by the value type of its code:
//   text (3) and password (10)   quoted text, "Office"; adjacent texts join
//   integers (2, 8 little-endian; 11 big-endian)
//                                a decimal, 1709280000 or -1, in the fewest bytes that hold it,
//                                or in a stated width: 1 (2 bytes)
//   ROM (4)                      hex digits as the program prints a ROM, last byte first
//   all other types              hex bytes, 0D 01, and rom:XXXXXXXXXXXXXXXX for a ROM's 8 bytes
// and, for any type, the bytes in tag order in brackets: [01 02 03], [] for an empty value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/descriptor_code.h"
#include "tagsource/source_lexer.h"

namespace tagsource {

// A data element's value holds at most this many bytes (one length byte).
inline constexpr int kMostValueBytes = 255;
// Integers are written as one decimal up to this many bytes.
inline constexpr int kMostIntegerBytes = 8;

struct ValueError {
    int column = 0;
    std::string message;
};

// Reads the value tokens `tokens[first..]` of an element of `code` named `name` into `bytes`.
bool EncodeValue(DescriptorCode code, const std::string& name, const std::vector<Token>& tokens,
                 std::size_t first, int valueColumn, std::vector<std::uint8_t>* bytes,
                 ValueError* error);

// The value text that EncodeValue reads back as exactly these `n` bytes.
std::string ValueSourceText(DescriptorCode code, const std::uint8_t* bytes, int n);

} // namespace tagsource
