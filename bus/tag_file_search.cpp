#include "bus/tag_file_search.h"

#include "bus/bus_globals.h"
#include "bus/segment_conversion.h"
#include "platform/zolt/zolt.h"

#include <algorithm>
#include <cstring>

DeviceAttemptList DeviceAttempts = {};

namespace {

void ReadCurrentRom(std::int16_t words[8]) {
    words[0] = 0; // word 0 of 0 asks the driver for the current ROM
    ZTRom(BusSession, DriverStateBuffer, words);
}

// One search step over every device: the first of the step, or the next.
std::int16_t NextOfEveryDevice(int* stepCounter) {
    if (*stepCounter == 0) {
        *stepCounter = 1;
        return ZTFirst(BusSession, DriverStateBuffer);
    }
    return ZTNext(BusSession, DriverStateBuffer);
}

std::uint8_t CurrentFamily() {
    std::int16_t rom[8] = {};
    ReadCurrentRom(rom);
    return static_cast<std::uint8_t>(rom[0] & 0xFF);
}

// The next device of the families that can hold files, by a family search for each family in
// turn; the step counter is 1 + the index of the family under way. Devices of other families
// are never met, so they cost the bus no search step. 1 found, 0 no further device.
std::int16_t NextOfFileFamilies(int* stepCounter, const std::uint8_t* families, int count) {
    int family = -1;
    std::int16_t found = 0;
    if (*stepCounter != 0) {
        family = *stepCounter - 1;
        if (family >= count)
            return 0;
        found = ZTNext(BusSession, DriverStateBuffer);
    }
    for (;;) {
        if (family >= 0 && found >= 1 && CurrentFamily() == families[family])
            return 1;
        // The search has left the family (a family's devices follow each other in search
        // order), or it has not begun: on to the next family.
        ++family;
        *stepCounter = family + 1;
        if (family >= count)
            return 0;
        found = ZTFamilyFirst(BusSession, DriverStateBuffer, families[family]);
    }
}

} // namespace

int GetDeviceAttempt(int* entry) {
    *entry = -1;
    std::int16_t rom[8] = {};
    ReadCurrentRom(rom);

    for (int i = 0; i < DeviceAttempts.count; ++i) {
        if (std::memcmp(DeviceAttempts.roms[i], rom, sizeof rom) == 0) {
            *entry = i;
            // Given up (5) and tag read (6) both mean pass over, so one comparison covers them.
            return DeviceAttempts.attempts[i] >= kAttemptsGivenUp ? 1 : 0;
        }
    }
    // With the list full, `*entry` stays -1 and the answer is 0, so the device is still read but
    // no count is kept.
    if (DeviceAttempts.count >= kDeviceAttemptCapacity)
        return 0;

    const int added = DeviceAttempts.count++;
    ReadCurrentRom(DeviceAttempts.roms[added]);
    DeviceAttempts.attempts[added] = 0;
    *entry = added;
    return 0;
}

int SearchTagFile(int* stepCounter, std::uint8_t* result, int size) {
    // With thermometers converted together the bus alone sets a pass's pace, so the search
    // meets only the devices that can hold a tag file, when the driver can tell which they are.
    std::uint8_t families[256];
    const int familyCount = CurrentConvertMode() == ConvertMode::Together
                                ? ZTFileFamilies(BusSession, families, sizeof families)
                                : -1;
    const std::int16_t found = familyCount >= 0
                                   ? NextOfFileFamilies(stepCounter, families, familyCount)
                                   : NextOfEveryDevice(stepCounter);
    if (found < 1)
        return 0;

    int entry = -1;
    if (GetDeviceAttempt(&entry))
        return 2;

    ZtFileEntry file = {};
    std::memcpy(file.bytes, "TAGD", 4); // four characters, no terminator in the name field
    file.bytes[4] = 0;                  // extension
    const std::int16_t handle = ZTOpenFile(BusSession, DriverStateBuffer, &file);
    const auto maxBytes = static_cast<std::int16_t>(std::clamp(size, 0, 0x7FFF));
    const std::int16_t read = ZTReadFile(BusSession, DriverStateBuffer, handle, result, maxBytes);
    ZTCloseFile(BusSession, DriverStateBuffer, handle);

    const bool opened = (static_cast<std::uint16_t>(handle) & 0x8000) == 0;
    if (opened && read > 3) {
        if (entry >= 0)
            DeviceAttempts.attempts[entry] = kAttemptTagRead;
        return 0;
    }
    if (entry >= 0)
        ++DeviceAttempts.attempts[entry];
    // No tag may be taken from whatever the failed read left in the result.
    if (size >= 2) {
        result[0] = 0;
        result[1] = 0;
    }
    return 2;
}

void ResetDeviceAttemptsForTests() {
    DeviceAttempts = {};
}
