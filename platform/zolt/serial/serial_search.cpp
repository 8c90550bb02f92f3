// The serial backend's ROM search in software: per ROM bit two read slots (the bit and its
// complement as every answering device sends it), then the write slot that keeps the devices
// of the chosen bit. The write slot of one bit travels with the read slots of the next, so a
// step is one round trip per bit; the last write slot goes with whatever comes next.
#include "platform/zolt/serial/serial_backend.h"
#include "platform/zolt/serial/serial_wire.h"

#include <cstring>

namespace zolt {

namespace {

constexpr std::uint8_t kSearchRom = 0xF0;
constexpr int kRomBits = 64;

int RomBit(const std::uint8_t* rom, int bit) {
    return (rom[bit / 8] >> (bit % 8)) & 1;
}

void SetRomBit(std::uint8_t* rom, int bit, int value) {
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    rom[bit / 8] =
        static_cast<std::uint8_t>(value != 0 ? rom[bit / 8] | mask : rom[bit / 8] & ~mask);
}

std::vector<std::uint8_t> SearchCommand() {
    std::vector<std::uint8_t> out(kSlotsPerByte + 2);
    EncodeByte(kSearchRom, out.data());
    out[kSlotsPerByte] = kOneSlot;
    out[kSlotsPerByte + 1] = kOneSlot;
    return out;
}

} // namespace

std::int16_t SerialBackend::SearchStep() {
    if (ResetBus() != Reset::Presence) {
        lastDiscrepancy_ = -1;
        searchEnded_ = false;
        return 0;
    }
    std::uint8_t rom[kRomBytes];
    std::memcpy(rom, rom_, kRomBytes);
    int lastZero = -1;
    std::vector<std::uint8_t> echo;
    SerialCountsToAdd().neededTrips++;
    if (!Trip(SearchCommand(), &echo)) {
        return 0;
    }
    for (int bit = 0; bit < kRomBits; ++bit) {
        const std::size_t at = echo.size() - 2;
        const int id = echo[at] == kOneSlot ? 1 : 0;
        const int complement = echo[at + 1] == kOneSlot ? 1 : 0;
        if (id == 1 && complement == 1) {
            // Nobody left on the bus (it went away during the search).
            lastDiscrepancy_ = -1;
            searchEnded_ = false;
            return 0;
        }
        int direction = id;
        if (id == 0 && complement == 0) {
            if (bit < lastDiscrepancy_) {
                direction = RomBit(rom, bit);
            } else {
                direction = bit == lastDiscrepancy_ ? 1 : 0;
            }
            if (direction == 0) {
                lastZero = bit;
            }
        }
        SetRomBit(rom, bit, direction);
        const std::uint8_t write = direction != 0 ? kOneSlot : kZeroSlot;
        if (bit + 1 == kRomBits) {
            pending_.push_back(write); // nothing waits for the last write slot
            break;
        }
        SerialCountsToAdd().neededTrips++;
        if (!Trip({write, kOneSlot, kOneSlot}, &echo)) {
            return 0;
        }
    }
    lastDiscrepancy_ = lastZero;
    searchEnded_ = lastZero < 0;
    std::memcpy(rom_, rom, kRomBytes);
    romSet_ = true;
    return 1;
}

std::int16_t SerialBackend::SearchFirst() {
    lastDiscrepancy_ = -1;
    searchEnded_ = false;
    return SearchStep();
}

std::int16_t SerialBackend::SearchNext() {
    if (searchEnded_) {
        return 0;
    }
    return SearchStep();
}

std::int16_t SerialBackend::SearchFamily(std::uint8_t family) {
    std::memset(rom_, 0, kRomBytes);
    rom_[0] = family;
    // Every discrepancy takes the preset's bit.
    lastDiscrepancy_ = kRomBits;
    searchEnded_ = false;
    return SearchStep();
}

bool SerialBackend::StrongAccess() {
    if (ResetBus() != Reset::Presence) {
        return false;
    }
    // The write slots follow the current ROM whatever comes back: one round trip.
    std::vector<std::uint8_t> out(kSlotsPerByte + 3 * kRomBits);
    EncodeByte(kSearchRom, out.data());
    for (int bit = 0; bit < kRomBits; ++bit) {
        std::uint8_t* slot = out.data() + kSlotsPerByte + 3 * bit;
        slot[0] = kOneSlot;
        slot[1] = kOneSlot;
        slot[2] = RomBit(rom_, bit) != 0 ? kOneSlot : kZeroSlot;
    }
    std::vector<std::uint8_t> echo;
    SerialCountsToAdd().neededTrips++;
    if (!Trip(out, &echo)) {
        return false;
    }
    for (int bit = 0; bit < kRomBits; ++bit) {
        const std::uint8_t* slot = echo.data() + kSlotsPerByte + 3 * bit;
        // The current device sends its bit as 0 in the first slot or its complement as 0 in
        // the second; the bus must show that.
        const bool carried = RomBit(rom_, bit) != 0 ? slot[1] != kOneSlot : slot[0] != kOneSlot;
        if (!carried) {
            return false;
        }
    }
    return true;
}

} // namespace zolt
