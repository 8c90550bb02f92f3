/*
 * Plays the counter device one master byte at a time. CounterByte collects the command and two
 * address bytes, and the last of them makes AnswerPageRead queue the whole answer, which later
 * bytes fetch one by one. The counter is therefore fixed at the time of the last address byte,
 * however long the reading takes.
 */
#include "platform/zolt/sim/counter_device.h"

#include "platform/zolt/sim/device_crc.h"

#include <cmath>

namespace zolt {

namespace {

enum Phase { kCommand = 0, kAddressLow, kAddressHigh, kAnswering, kSilent };

constexpr std::uint8_t kReadWithCounter = 0xA5;

void QueueAnswerWithCrc(std::uint16_t* crc, DeviceTransaction& transaction, std::uint8_t byte) {
    *crc = DeviceCrc16(*crc, byte);
    QueueAnswer(transaction, byte);
}

void AnswerPageRead(const SimDevice& device, DeviceTransaction& transaction, std::uint64_t now) {
    const CounterState& state = device.counter;
    // The low byte comes first: 0x28 then 0x00 gives address 40, which lies in page 1.
    const int address = transaction.command[1] | (transaction.command[2] << 8);
    const int page = address / kCounterPageSize;
    std::uint16_t crc = 0;
    // The checksum starts with the command and address bytes, so the master has to include them in
    // its own.
    for (int i = 0; i < transaction.commandLength; ++i) {
        crc = DeviceCrc16(crc, transaction.command[i]);
    }
    const int pageEnd = (page + 1) * kCounterPageSize;
    const int memoryEnd = static_cast<int>(state.memory.size());
    // A read that starts inside a page sends only the rest of it: address 40 gives the 24 bytes 40
    // to 63.
    for (int a = address; a < pageEnd && a < memoryEnd; ++a) {
        QueueAnswerWithCrc(&crc, transaction, state.memory[static_cast<std::size_t>(a)]);
    }
    const std::uint32_t counter = CounterValue(device, page, now);
    for (int shift = 0; shift < 32; shift += 8) {
        QueueAnswerWithCrc(&crc, transaction, static_cast<std::uint8_t>(counter >> shift));
    }
    for (int i = 0; i < 4; ++i) {
        QueueAnswerWithCrc(&crc, transaction, 0x00);
    }
    // The complement goes out low byte first, through plain QueueAnswer because the checksum does
    // not cover itself.
    crc = static_cast<std::uint16_t>(~crc);
    QueueAnswer(transaction, static_cast<std::uint8_t>(crc & 0xFF));
    QueueAnswer(transaction, static_cast<std::uint8_t>(crc >> 8));
}

} // namespace

std::uint32_t CounterValue(const SimDevice& device, int page, std::uint64_t now) {
    const CounterState& state = device.counter;
    if (page < 0 || static_cast<std::size_t>(page) >= state.rates.size() ||
        static_cast<std::size_t>(page) >= state.starts.size()) {
        return 0;
    }
    // Time is in milliseconds and the rate per second: 2.5 at 3000 ms counts 7, the half being
    // dropped.
    const double counted =
        std::floor(state.rates[static_cast<std::size_t>(page)] * static_cast<double>(now) / 1000.0);
    // Wraps like the device's 32-bit register.
    const auto counts = static_cast<std::uint32_t>(std::fmod(counted, 4294967296.0));
    // Unsigned addition wraps too: a start of 0xFFFFFFFF plus 2 counts gives 1.
    return state.starts[static_cast<std::size_t>(page)] + counts;
}

int CounterByte(SimDevice& device, DeviceTransaction& transaction, std::uint8_t master,
                const ByteContext& context) {
    switch (transaction.phase) {
    case kCommand:
        AddCommandByte(transaction, master);
        transaction.phase = master == kReadWithCounter ? kAddressLow : kSilent;
        return kDeviceListens;
    case kAddressLow:
        AddCommandByte(transaction, master);
        transaction.phase = kAddressHigh;
        return kDeviceListens;
    case kAddressHigh: {
        AddCommandByte(transaction, master);
        const int address = transaction.command[1] | (transaction.command[2] << 8);
        // Beyond the memory nothing is queued, and the device stays silent for the rest of the
        // transaction.
        if (address >= static_cast<int>(device.counter.memory.size())) {
            transaction.phase = kSilent;
            return kDeviceListens;
        }
        AnswerPageRead(device, transaction, context.now);
        transaction.phase = kAnswering;
        return kDeviceListens;
    }
    case kAnswering:
        return NextAnswer(transaction);
    default:
        return kDeviceListens;
    }
}

} // namespace zolt
