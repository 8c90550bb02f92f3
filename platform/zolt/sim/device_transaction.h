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

// The phases every kind shares. A transaction starts waiting for its command (0); the kind's own
// phases follow; it ends sending its queued answer, or silent (a command the device does not
// know). ExchangeByte handles the two ends for every kind, so a kind's byte function only sees
// the phases before its answer.
inline constexpr int kPhaseCommand = 0;
inline constexpr int kPhaseAnswering = 0x100;
inline constexpr int kPhaseSilent = 0x101;

struct DeviceTransaction {
    int device = -1;           // index of the selected device; -1: none selected
    int phase = kPhaseCommand; // the device kind's protocol state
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

// Queues `length` answer bytes and then the complemented CRC-16 of the command bytes and the
// answer, low byte first: the way the switch and the counter end an answer.
void QueueAnswerWithCrc16(DeviceTransaction& transaction, const std::uint8_t* answer, int length);

// Next queued answer byte, or kDeviceListens once the answer is sent.
int NextAnswer(DeviceTransaction& transaction);

} // namespace zolt
