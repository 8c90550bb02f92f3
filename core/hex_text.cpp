/*
 * Converts between bytes and hex digits; reading and writing each rest on a single-digit function,
 * so the accepted and written alphabets are each set in one place.
 */
#include "core/hex_text.h"

namespace core {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

int HexByteValue(char high, char low) {
    const int highValue = HexDigitValue(high);
    const int lowValue = HexDigitValue(low);
    // Tested before the digits are combined, since a -1 could otherwise vanish in the sum: '1'
    // with a bad low digit would give 16 - 1 = 15.
    if (highValue < 0 || lowValue < 0) {
        return -1;
    }
    return highValue * 16 + lowValue;
}

char HexDigitChar(unsigned nibble) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The mask lets HexText pass a whole byte for its low digit: 0xAB gives 'B'.
    return kDigits[nibble & 0x0F];
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    // An even length keeps text[i + 1] inside the text for each pair below.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int byte = HexByteValue(text[i], text[i + 1]);
        if (byte < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    return bytes;
}

std::string HexText(const std::uint8_t* bytes, std::size_t count, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; bytes != nullptr && i < count; ++i) {
        if (i > 0) {
            text += separator;
        }
        text += HexDigitChar(bytes[i] >> 4);
        text += HexDigitChar(bytes[i]);
    }
    return text;
}

} // namespace core
