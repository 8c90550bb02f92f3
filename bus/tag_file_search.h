// Discovery of tag files on the network: each call moves the driver's device search on by one
// device and, unless that device is passed over, reads its `TAGD` file into the caller's result.
#pragma once

#include "platform/zolt/zolt.h"

#include <cstdint>

// Room for every device a network can hold: a device left out of the list would be read again
// at every pass, and a tag on it added again each time.
inline constexpr int kDeviceAttemptCapacity = kZoltMaxNetworkDevices;

// Attempt counts: 0 to 4 failed reads so far; 5 given up; 6 tag read.
inline constexpr std::uint8_t kAttemptsGivenUp = 5;
inline constexpr std::uint8_t kAttemptTagRead = 6;

// Every device the search has met, in the order first met, for the life of the program.
struct DeviceAttemptList {
    std::int16_t roms[kDeviceAttemptCapacity][8]; // ROM words as the driver reads them
    std::uint8_t attempts[kDeviceAttemptCapacity];
    std::int32_t count;
};

extern DeviceAttemptList DeviceAttempts;

// Answers 0 when done for this script (a tag of more than 3 bytes was read into `result`, or the
// search has no further device) and 2 when the current device was passed over or its tag file
// could not be read (run again for the next device). `stepCounter` is 0 when the search has not
// been started in this step. With thermometers converted together, and a driver that can tell
// which families can hold files, the search meets only devices of those families (a family
// search for each, the step counter then 1 + the family's index); otherwise every device.
int SearchTagFile(int* stepCounter, std::uint8_t* result, int size);

// 1 when the current device is to be passed over, else 0. `*entry` is its index in the list, or
// -1 when the list is full and the device has none.
int GetDeviceAttempt(int* entry);

// Tests only: forget every device met. The program never clears the list.
void ResetDeviceAttemptsForTests();
