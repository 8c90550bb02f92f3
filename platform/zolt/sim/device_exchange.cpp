#include "platform/zolt/sim/device_exchange.h"

#include "platform/zolt/sim/counter_device.h"
#include "platform/zolt/sim/coupler_device.h"
#include "platform/zolt/sim/noise.h"
#include "platform/zolt/sim/switch_device.h"
#include "platform/zolt/sim/temperature_device.h"

#include <array>
#include <cstddef>

namespace zolt {

namespace {

using AnswerFunction = int (*)(SimNetwork& network, int self, DeviceTransaction& transaction,
                               std::uint8_t master, const ByteContext& context);

// How each kind takes a byte of its command. A memory device has no row: its files are reached
// through the file operations only, and on the bus it only listens.
struct KindExchange {
    DeviceKind kind;
    AnswerFunction answer;
};

SimDevice& Self(SimNetwork& network, int self) {
    return network.devices[static_cast<std::size_t>(self)];
}

constexpr KindExchange kExchanges[] = {
    {.kind = DeviceKind::Temperature,
     .answer =
         [](SimNetwork& network, int self, DeviceTransaction& transaction, std::uint8_t master,
            const ByteContext& context) {
             return TemperatureByte(Self(network, self), transaction, master, context);
         }},
    // The 1/16-degree thermometer takes the same commands; its scratchpad is its own.
    {.kind = DeviceKind::FineTemperature,
     .answer =
         [](SimNetwork& network, int self, DeviceTransaction& transaction, std::uint8_t master,
            const ByteContext& context) {
             return TemperatureByte(Self(network, self), transaction, master, context);
         }},
    {.kind = DeviceKind::Switch,
     .answer =
         [](SimNetwork& network, int self, DeviceTransaction& transaction, std::uint8_t master,
            const ByteContext& context) {
             return SwitchByte(Self(network, self), transaction, master, context);
         }},
    {.kind = DeviceKind::Coupler, .answer = CouplerByte},
    {.kind = DeviceKind::Counter,
     .answer =
         [](SimNetwork& network, int self, DeviceTransaction& transaction, std::uint8_t master,
            const ByteContext& context) {
             return CounterByte(Self(network, self), transaction, master, context);
         }},
};

// The answer functions by kind, so that a byte finds its kind's at once.
constexpr std::size_t kKindCount = static_cast<std::size_t>(core::kLastDeviceKind) + 1;
constexpr std::array<AnswerFunction, kKindCount> kAnswerByKind = [] {
    std::array<AnswerFunction, kKindCount> byKind{};
    for (const KindExchange& row : kExchanges) {
        byKind[static_cast<std::size_t>(row.kind)] = row.answer;
    }
    return byKind;
}();

AnswerFunction AnswerOf(DeviceKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < kKindCount ? kAnswerByKind[index] : nullptr;
}

// The device's answer to one master byte, or kDeviceListens. The ends every kind shares are
// here: the queued answer sent byte by byte, then silence until the next reset.
int DeviceAnswer(SimNetwork& network, int index, DeviceTransaction& transaction,
                 std::uint8_t master, const ByteContext& context) {
    if (transaction.phase == kPhaseAnswering) {
        return NextAnswer(transaction);
    }
    if (transaction.phase == kPhaseSilent) {
        return kDeviceListens;
    }
    const AnswerFunction answer = AnswerOf(Self(network, index).kind);
    return answer == nullptr ? kDeviceListens
                             : answer(network, index, transaction, master, context);
}

} // namespace

std::uint8_t ExchangeByte(SimNetwork& network, DeviceTransaction& transaction, std::uint8_t master,
                          const ByteContext& context) {
    const int index = transaction.device;
    if (!DeviceAnswers(network, index)) {
        return master;
    }
    const int answer = DeviceAnswer(network, index, transaction, master, context);
    if (answer == kDeviceListens) {
        return master;
    }
    SimDevice& device = Self(network, index);
    return static_cast<std::uint8_t>(master & NoisyByte(device, static_cast<std::uint8_t>(answer)));
}

} // namespace zolt
