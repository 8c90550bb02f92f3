// What a selected device remembers of the transaction under way: where it is in its protocol,
// the command bytes it has taken in, and the answer it still has to send. A new transaction
// starts at every bus reset.
#pragma once

#include <cstdint>

namespace zolt {

// Longest answer: a counter page read (32 data bytes, counter, 4 zero bytes, CRC-16).
inline constexpr int kMaxAnswerBytes = 48;
inline constexpr int kMaxCommandBytes = 4;

// Returned by a device for a byte position in which it only listens.
inline constexpr int kDeviceListens = -1;

struct DeviceTransaction {
    int device = -1; // index of the selected device; -1: none selected
    int phase = 0;   // the device kind's protocol state; 0 = waiting for a command
    std::uint8_t command[kMaxCommandBytes] = {};
    int commandLength = 0;
    std::uint8_t answer[kMaxAnswerBytes] = {};
    int answerLength = 0;
    int answerPosition = 0;
};

// Per byte the master sends.
struct ByteContext {
    std::uint64_t now;       // network time
    bool strongLevelFollows; // the master armed the conversion level for this byte
};

void StartTransaction(DeviceTransaction& transaction, int device);

// Takes in one command byte; false when there is no room.
bool AddCommandByte(DeviceTransaction& transaction, std::uint8_t byte);

// Queues one answer byte; false when there is no room.
bool QueueAnswer(DeviceTransaction& transaction, std::uint8_t byte);

// Next queued answer byte, or kDeviceListens once the answer is sent.
int NextAnswer(DeviceTransaction& transaction);

} // namespace zolt
