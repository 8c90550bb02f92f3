#include "platform/zolt/sim/counter_device.h"

#include <cmath>

namespace zolt {

namespace {

enum Phase {
    kCommand = kPhaseCommand,
    kAddressLow,
    kAddressHigh,
    kAnswering = kPhaseAnswering,
    kSilent = kPhaseSilent
};

constexpr std::uint8_t kReadWithCounter = 0xA5;
// A whole page, the counter and the zero bytes, with room for the CRC-16 after them.
static_assert(kCounterPageSize + 8 + 2 <= kMaxAnswerBytes);

void AnswerPageRead(const SimDevice& device, DeviceTransaction& transaction, std::uint64_t now) {
    const CounterState& state = device.counter;
    const int address = transaction.command[1] | (transaction.command[2] << 8);
    const int page = address / kCounterPageSize;
    // The data to the end of the page, the page's counter and four zero bytes.
    std::uint8_t answer[kMaxAnswerBytes - 2];
    int length = 0;
    const int pageEnd = (page + 1) * kCounterPageSize;
    const int memoryEnd = static_cast<int>(state.memory.size());
    for (int a = address; a < pageEnd && a < memoryEnd && length < kCounterPageSize; ++a) {
        answer[length++] = state.memory[static_cast<std::size_t>(a)];
    }
    const std::uint32_t counter = CounterValue(device, page, now);
    for (int shift = 0; shift < 32; shift += 8) {
        answer[length++] = static_cast<std::uint8_t>(counter >> shift);
    }
    for (int i = 0; i < 4; ++i) {
        answer[length++] = 0x00;
    }
    QueueAnswerWithCrc16(transaction, answer, length);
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
        if (address >= static_cast<int>(device.counter.memory.size())) {
            transaction.phase = kSilent;
            return kDeviceListens;
        }
        AnswerPageRead(device, transaction, context.now);
        transaction.phase = kAnswering;
        return kDeviceListens;
    }
    default:
        return kDeviceListens;
    }
}

} // namespace zolt
