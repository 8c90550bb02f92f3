/*
 * Builds the escaped copy in one pass, byte by byte.
 */
#include "core/control_escapes.h"

#include "core/hex_text.h"

namespace core {

std::string EscapeControlCharacters(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested as unsigned: where char is signed, bytes from 0x80 up would be negative and get
        // escaped, breaking UTF-8 text.
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            line += "\\x";
            line += HexDigitChar(byte >> 4);
            line += HexDigitChar(byte & 0xF);
        }
    }
    return line;
}

} // namespace core
