#include "platform/zolt/sim/device_transaction.h"

#include "platform/zolt/sim/device_crc.h"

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

void QueueAnswerWithCrc16(DeviceTransaction& transaction, const std::uint8_t* answer, int length) {
    std::uint16_t crc = 0;
    for (int i = 0; i < transaction.commandLength; ++i) {
        crc = DeviceCrc16(crc, transaction.command[i]);
    }
    for (int i = 0; i < length; ++i) {
        crc = DeviceCrc16(crc, answer[i]);
        QueueAnswer(transaction, answer[i]);
    }
    crc = static_cast<std::uint16_t>(~crc);
    QueueAnswer(transaction, static_cast<std::uint8_t>(crc & 0xFF));
    QueueAnswer(transaction, static_cast<std::uint8_t>(crc >> 8));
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
