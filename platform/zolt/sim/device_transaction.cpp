/*
 * Holds one transaction's bytes in two fixed buffers, command in and answer out. StartTransaction
 * resets both, and NextAnswer hands out the answer in the order QueueAnswer filled it.
 */
#include "platform/zolt/sim/device_transaction.h"

namespace zolt {

void StartTransaction(DeviceTransaction& transaction, int device) {
    transaction = DeviceTransaction{};
    transaction.device = device;
}

bool AddCommandByte(DeviceTransaction& transaction, std::uint8_t byte) {
    if (transaction.commandLength >= kMaxCommandBytes) {
        return false;
    }
    transaction.command[transaction.commandLength++] = byte;
    return true;
}

bool QueueAnswer(DeviceTransaction& transaction, std::uint8_t byte) {
    if (transaction.answerLength >= kMaxAnswerBytes) {
        return false;
    }
    transaction.answer[transaction.answerLength++] = byte;
    return true;
}

int NextAnswer(DeviceTransaction& transaction) {
    // Bytes queued later are still sent, because the position stops at the length and is not
    // reset.
    if (transaction.answerPosition >= transaction.answerLength) {
        return kDeviceListens;
    }
    return transaction.answer[transaction.answerPosition++];
}

} // namespace zolt
