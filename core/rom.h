// A device ROM: the 8 bytes that name a device on the bus. In bus order the family byte comes
// first and the CRC-8 of the seven bytes before it last. People see a ROM printed the other way
// round: 16 hex digits from the last byte to the first, so the family byte is the last two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

inline constexpr int kRomSize = 8;
// The printed form: 16 digits; with its NUL the 17 characters a text for it must hold.
inline constexpr int kRomTextLength = 2 * kRomSize;
inline constexpr int kRomTextSize = kRomTextLength + 1;

// Writes the printed form of the 8 bytes (bus order) and a NUL into `text` of `size` characters;
// returns 16, or 0 with nothing written when `size` is below kRomTextSize.
int PrintRom(const std::uint8_t* busOrder, char* text, int size);

// The printed form of the 8 bytes (bus order), as a string.
std::string RomText(const std::uint8_t* busOrder);

struct Rom {
    // Bus order. A C array rather than std::array: the simulated network indexes and fills it
    // as plain bytes.
    std::uint8_t bytes[kRomSize] = {};

    // The 8 bytes from `busOrder`.
    static Rom FromBytes(const std::uint8_t* busOrder);

    // The printed form, upper or lower case; nothing on any other text (a length other than 16
    // or a character that is not a hex digit).
    static std::optional<Rom> Parse(std::string_view text);

    // As PrintRom.
    int Print(char* text, int size) const { return PrintRom(bytes, text, size); }

    std::uint8_t Family() const { return bytes[0]; }

    // True when the last byte is the CRC-8 of the seven before it.
    bool CrcValid() const;

    friend bool operator==(const Rom&, const Rom&) = default;
};

} // namespace core
