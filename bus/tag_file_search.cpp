/*
 * Moves the driver's device search on by one device per call and reads that device's tag file,
 * keeping an attempt count per device that decides whether later passes read it again.
 * SearchTagFile steps the search first, because GetDeviceAttempt identifies the device by the
 * driver's current ROM. The outcome of the read then goes back into the list entry that the lookup
 * returned.
 */
#include "bus/tag_file_search.h"

#include "bus/bus_globals.h"
#include "platform/zolt/zolt.h"

#include <algorithm>
#include <cstring>

DeviceAttemptList DeviceAttempts = {};

namespace {

void ReadCurrentRom(std::int16_t words[8]) {
    words[0] = 0; // word 0 of 0 asks the driver for the current ROM
    ZTRom(BusSession, DriverStateBuffer, words);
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
    std::int16_t found;
    if (*stepCounter == 0) {
        found = ZTFirst(BusSession, DriverStateBuffer);
        *stepCounter = 1;
    } else {
        found = ZTNext(BusSession, DriverStateBuffer);
    }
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

    // A set top bit in the handle means the open failed. Read and close have run regardless, so
    // the byte count alone is not enough to accept the tag.
    const bool opened = (static_cast<std::uint16_t>(handle) & 0x8000) == 0;
    if (opened && read > 3) {
        if (entry >= 0)
            DeviceAttempts.attempts[entry] = kAttemptTagRead;
        return 0;
    }
    // The fifth failure takes the count from 4 to 5, and the next lookup passes the device over.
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
