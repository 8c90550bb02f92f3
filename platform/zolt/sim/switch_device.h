// The dual-channel switch. Channel access (0xF5, two control bytes) answers the channel info
// byte, one channel data byte and a CRC-16; write status (0x55, address 0x0007, data byte) sets
// the two output flip-flops (0 = output on) and answers a CRC-16. Devices behind a channel are
// reachable while its output is on.
#pragma once

#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/sim_device.h"

#include <cstdint>

namespace zolt {

// The answer of the device to one master byte before its answer is queued, or kDeviceListens;
// ExchangeByte sends the queued answer.
int SwitchByte(SimDevice& device, DeviceTransaction& transaction, std::uint8_t master,
               const ByteContext& context);

// The channel info byte: bits 0-1 flip-flops (0 = on), 2-3 sensed levels, 4-5 activity
// latches, bit 6 two channels, bit 7 external supply.
std::uint8_t SwitchInfoByte(const SimDevice& device);

} // namespace zolt
