/*
 * Reads ROM text and compares ROMs, by equality or in search order.
 */
#include "platform/zolt/sim/rom.h"

namespace zolt {

bool ParseRomText(std::string_view text, Rom* rom) {
    const auto parsed = Rom::Parse(text);
    if (!parsed || rom == nullptr) {
        return false;
    }
    *rom = *parsed;
    return true;
}

bool SameRom(const Rom& a, const Rom& b) {
    return a == b;
}

// The lowest differing bit decides: a first byte of 0x02 sorts before 0x01, because bit 0 is 0
// against 1.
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
