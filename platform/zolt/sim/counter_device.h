// The counter device: memory pages of 32 bytes, each with a 32-bit counter running at its own
// rate on the os clock. Read memory with counter: 0xA5, address low, address high; the device
// answers the data to the end of the page, the page's counter (least significant byte first),
// four zero bytes and a CRC-16.
#pragma once

#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/sim_device.h"

#include <cstdint>

namespace zolt {

// The answer of the device to one master byte before its answer is queued, or kDeviceListens;
// ExchangeByte sends the queued answer.
int CounterByte(SimDevice& device, DeviceTransaction& transaction, std::uint8_t master,
                const ByteContext& context);

// The counter of `page` at network time `now`, wrapping at 32 bits; 0 for a page it lacks.
std::uint32_t CounterValue(const SimDevice& device, int page, std::uint64_t now);

} // namespace zolt
