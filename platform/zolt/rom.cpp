/*
 * Converts an eight-byte ROM to and from 16 hex digits, and compares ROMs for equality and for
 * search order. The text starts with the highest byte, so both conversions pair digits 2i and 2i+1
 * with bytes[7 - i].
 */
#include "platform/zolt/rom.h"

#include <cstdio>

namespace zolt {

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

bool ParseRomText(std::string_view text, Rom* rom) {
    if (text.size() != 16 || rom == nullptr) {
        return false;
    }
    Rom parsed{};
    for (int i = 0; i < 8; ++i) {
        const int high = HexDigitValue(text[static_cast<std::size_t>(2 * i)]);
        const int low = HexDigitValue(text[static_cast<std::size_t>(2 * i + 1)]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Text starting with "3A" puts 0x3A into bytes[7].
        parsed.bytes[7 - i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    *rom = parsed;
    return true;
}

void FormatRomText(const Rom& rom, char* text, int size) {
    if (text == nullptr || size < kRomTextSize) {
        return;
    }
    for (int i = 0; i < 8; ++i) {
        // Size 3 leaves room for two digits and a terminator, which the next pair overwrites; the
        // last one stays at text[16].
        std::snprintf(text + 2 * i, 3, "%02X", rom.bytes[7 - i]);
    }
}

bool SameRom(const Rom& a, const Rom& b) {
    for (int i = 0; i < 8; ++i) {
        if (a.bytes[i] != b.bytes[i]) {
            return false;
        }
    }
    return true;
}

// The lowest differing bit decides, counted from bit 0 of byte 0, so a first byte of 0x02 sorts
// before 0x01.
bool SearchOrderLess(const Rom& a, const Rom& b) {
    for (int bit = 0; bit < 64; ++bit) {
        const int bitA = (a.bytes[bit / 8] >> (bit % 8)) & 1;
        const int bitB = (b.bytes[bit / 8] >> (bit % 8)) & 1;
        if (bitA != bitB) {
            return bitA < bitB;
        }
    }
    return false;
}

} // namespace zolt
