// The simulated backend's byte transfers with the selected device, and the bus level.
#include "platform/zolt/sim/device_exchange.h"
#include "platform/zolt/sim/sim_backend.h"

namespace zolt {

std::uint8_t SimulatedBackend::TouchByte(std::uint8_t master) {
    // A held conversion level ends with the next byte; an armed one begins after this byte.
    DropStrongLevel();
    const bool armed = state_.level == BusLevel::Primed;
    const ByteContext context{NetworkTime(*network_), armed};
    std::uint8_t bus = ExchangeByte(*network_, state_.transaction, master, context);
    if (BusShorted(*network_)) {
        bus = 0x00;
    }
    if (armed) {
        state_.level = BusLevel::Strong;
    }
    return bus;
}

void SimulatedBackend::ArmConversionLevel() {
    DropStrongLevel();
    state_.level = BusLevel::Primed;
}

void SimulatedBackend::NormalLevel() {
    DropStrongLevel();
    state_.level = BusLevel::Normal;
}

} // namespace zolt
