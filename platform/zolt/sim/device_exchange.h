// One byte on the bus between the master and the selected device.
#pragma once

#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/sim_network.h"

#include <cstdint>

namespace zolt {

// The byte the bus carries when the master sends `master`: the AND of the master's byte and
// the device's answer (0xFF when the device only listens, is gone or none is selected).
std::uint8_t ExchangeByte(SimNetwork& network, DeviceTransaction& transaction, std::uint8_t master,
                          const ByteContext& context);

} // namespace zolt
