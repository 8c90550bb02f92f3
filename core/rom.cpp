/*
 * Converts a ROM between its 8 bytes in bus order and its printed digits, and checks its CRC.
 * Printing and parsing both reverse the byte order but keep the high digit of each byte first, so
 * one undoes the other.
 */
#include "core/rom.h"

#include "core/crc8.h"
#include "core/hex_text.h"

namespace core {

int PrintRom(const std::uint8_t* busOrder, char* text, int size) {
    if (busOrder == nullptr || text == nullptr || size < kRomTextSize) {
        return 0;
    }
    int n = 0;
    for (int i = kRomSize - 1; i >= 0; --i) {
        text[n++] = HexDigitChar(busOrder[i] >> 4);
        text[n++] = HexDigitChar(busOrder[i]);
    }
    text[n] = '\0';
    return n;
}

std::string RomText(const std::uint8_t* busOrder) {
    // Zeroed first, so that a null busOrder, for which PrintRom writes nothing, gives an empty
    // string.
    char text[kRomTextSize] = {};
    PrintRom(busOrder, text, sizeof text);
    return text;
}

Rom Rom::FromBytes(const std::uint8_t* busOrder) {
    Rom rom;
    for (int i = 0; busOrder != nullptr && i < kRomSize; ++i) {
        rom.bytes[i] = busOrder[i];
    }
    return rom;
}

std::optional<Rom> Rom::Parse(std::string_view text) {
    if (text.size() != static_cast<std::size_t>(kRomTextLength)) {
        return std::nullopt;
    }
    Rom rom;
    for (int i = 0; i < kRomSize; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        const int byte = HexByteValue(text[at], text[at + 1]);
        if (byte < 0) {
            return std::nullopt;
        }
        // The first pair of digits is the last byte on the bus: pair 0 fills bytes[7], the CRC,
        // and pair 7 fills bytes[0], the family.
        rom.bytes[kRomSize - 1 - i] = static_cast<std::uint8_t>(byte);
    }
    return rom;
}

bool Rom::CrcValid() const {
    return Crc8(bytes, kRomSize - 1) == bytes[kRomSize - 1];
}

} // namespace core
