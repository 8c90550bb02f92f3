/*
 * Carries one byte between the master and the selected device. The device's kind picks the
 * handler, which advances the transaction and returns an answer or kDeviceListens; noise is
 * applied to real answers only.
 */
#include "platform/zolt/sim/device_exchange.h"

#include "platform/zolt/sim/counter_device.h"
#include "platform/zolt/sim/coupler_device.h"
#include "platform/zolt/sim/noise.h"
#include "platform/zolt/sim/switch_device.h"
#include "platform/zolt/sim/temperature_device.h"

namespace zolt {

std::uint8_t ExchangeByte(SimNetwork& network, DeviceTransaction& transaction, std::uint8_t master,
                          const ByteContext& context) {
    const int index = transaction.device;
    // Checked before the index is used, since the transaction may have no device selected.
    if (!DeviceAnswers(network, index)) {
        return master;
    }
    SimDevice& device = network.devices[static_cast<std::size_t>(index)];
    int answer = kDeviceListens;
    switch (device.kind) {
    case DeviceKind::Temperature:
        answer = TemperatureByte(device, transaction, master, context);
        break;
    case DeviceKind::Switch:
        answer = SwitchByte(device, transaction, master, context);
        break;
    case DeviceKind::Coupler:
        answer = CouplerByte(network, index, transaction, master, context);
        break;
    case DeviceKind::Counter:
        answer = CounterByte(device, transaction, master, context);
        break;
    case DeviceKind::Memory:
        // Its files are reached through the file operations only.
        break;
    }
    // Tested before the cast to a byte below, which would lose the distinction from an answer.
    if (answer == kDeviceListens) {
        return master;
    }
    // The master reads by sending 0xFF: 0xFF & 0x5A leaves 0x5A, while 0x0F would leave 0x0A.
    return static_cast<std::uint8_t>(master & NoisyByte(device, static_cast<std::uint8_t>(answer)));
}

} // namespace zolt
