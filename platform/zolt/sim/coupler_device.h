// The branch coupler: a main branch (channel 0) and an auxiliary branch (channel 1), at most
// one on at a time. Status read: 0x5A, control byte 0x00, then the status byte twice.
// One-byte commands, confirmed by an echo: 0x66 all off (clears the activity latches),
// 0xA5 main branch on, 0x33 auxiliary branch on (status and presence byte before the echo).
#pragma once

#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/sim_network.h"

#include <cstdint>

namespace zolt {

// The answer of the device (index `self` of `network`) to one master byte before its answer is
// queued, or kDeviceListens; ExchangeByte sends the queued answer.
int CouplerByte(SimNetwork& network, int self, DeviceTransaction& transaction, std::uint8_t master,
                const ByteContext& context);

// Status bits: 0 main on, 1 main level, 2 auxiliary on, 3 auxiliary level, 4 main activity,
// 5 auxiliary activity.
std::uint8_t CouplerStatusByte(const SimDevice& device);

} // namespace zolt
