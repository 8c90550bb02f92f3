#include "bus/conversion_wait.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "bus/scratchpad_layouts.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/zolt.h"

#include <cstring>

namespace {

constexpr std::int16_t kReadSlots = 0xFF;
// Between two read slots while a device on its own supply converts.
constexpr std::uint32_t kPollMs = 10;

struct Pending {
    bool waiting = false;
    bool ownSupply = false;
    std::uint8_t rom[8] = {};
    std::uint64_t startMs = 0;
};

Pending Conversion;
// What the last wait gave a bus-powered device at conversion level; 0 when it was not held.
std::uint32_t HeldMs = 0;

// The conversion time each thermometer's scratchpad gave, by ROM; a full table takes the next
// entry in turn, so it stays bounded whatever the network.
struct KnownTime {
    std::uint8_t rom[8];
    std::uint32_t ms;
};
constexpr int kKnownTimes = 512;
KnownTime Known[kKnownTimes];
int KnownCount = 0;
int NextReplaced = 0;

KnownTime* FindKnown(const std::uint8_t rom[8]) {
    for (int i = 0; i < KnownCount; ++i) {
        if (std::memcmp(Known[i].rom, rom, 8) == 0)
            return &Known[i];
    }
    return nullptr;
}

bool IsCurrent(const std::uint8_t rom[8]) {
    std::uint8_t current[8];
    ReadCurrentRom(current);
    return std::memcmp(current, rom, 8) == 0;
}

} // namespace

void NoteConversionStarted(bool ownSupply) {
    Conversion.waiting = true;
    Conversion.ownSupply = ownSupply;
    ReadCurrentRom(Conversion.rom);
    Conversion.startMs = OsMilliseconds();
}

ConversionWait AwaitConversion(bool mustSeeBusy) {
    HeldMs = 0;
    if (!Conversion.waiting || !IsCurrent(Conversion.rom)) {
        BusNormalLevel();
        return ConversionWait::Done;
    }
    Conversion.waiting = false;
    const std::uint32_t timeMs = ConversionMsOf(Conversion.rom);
    const std::uint64_t due = Conversion.startMs + timeMs;
    if (!Conversion.ownSupply) {
        HeldMs = timeMs;
        // The level holds from the command byte on; only the rest of the time is left.
        const std::uint64_t now = OsMilliseconds();
        if (now < due)
            OsSleep(static_cast<std::uint32_t>(due - now));
        BusNormalLevel();
        return ConversionWait::Done;
    }
    BusNormalLevel();
    for (bool first = true;; first = false) {
        if (ZTTouchByte(BusSession, kReadSlots) != 0x00)
            return first && mustSeeBusy ? ConversionWait::NotRun : ConversionWait::Done;
        // One poll past the datasheet time: the device's clock started at its command byte, ours
        // a moment later or earlier, and a device at its longest must not be called unfinished
        // for the difference.
        const std::uint64_t now = OsMilliseconds();
        const std::uint64_t deadline = due + kPollMs;
        if (now >= deadline) {
            // Perhaps its resolution went up since the time was learnt: the next wait is the
            // longest again.
            NoteConversionMs(Conversion.rom, kLongestConversionMs);
            return ConversionWait::NotFinished;
        }
        const std::uint64_t left = deadline - now;
        OsSleep(static_cast<std::uint32_t>(left < kPollMs ? left : kPollMs));
    }
}

bool ConversionGivenLessThan(std::uint32_t ms) {
    return HeldMs != 0 && HeldMs < ms;
}

std::uint32_t ConversionMsOf(const std::uint8_t rom[8]) {
    const KnownTime* known = FindKnown(rom);
    return known != nullptr ? known->ms : kLongestConversionMs;
}

void NoteConversionMs(const std::uint8_t rom[8], std::uint32_t ms) {
    KnownTime* known = FindKnown(rom);
    if (known == nullptr) {
        if (KnownCount < kKnownTimes) {
            known = &Known[KnownCount++];
        } else {
            known = &Known[NextReplaced];
            NextReplaced = (NextReplaced + 1) % kKnownTimes;
        }
        std::memcpy(known->rom, rom, 8);
    }
    known->ms = ms;
}

void ForgetConversionTimes() {
    KnownCount = 0;
    NextReplaced = 0;
}

std::uint32_t SlowestConversionMs() {
    if (KnownCount == 0)
        return kLongestConversionMs;
    std::uint32_t slowest = 0;
    for (int i = 0; i < KnownCount; ++i) {
        if (Known[i].ms > slowest)
            slowest = Known[i].ms;
    }
    return slowest;
}
