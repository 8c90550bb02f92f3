// The simulated backend's byte transfers with the selected device, and the bus level.
#include "platform/zolt/sim/device_exchange.h"
#include "platform/zolt/sim/sim_backend.h"
#include "platform/zolt/sim/temperature_device.h"

namespace zolt {

namespace {

constexpr std::uint8_t kSkipRom = 0xCC;
constexpr std::uint8_t kConvert = 0x44;

} // namespace

std::uint8_t SimulatedBackend::SegmentByte(std::uint8_t master, bool armed) {
    if (state_.romCommandNext) {
        // Only the skip-ROM is known after a bare reset; any other ROM command leaves every
        // device silent until the next reset.
        state_.romCommandNext = false;
        state_.everyDevice = master == kSkipRom;
        return master;
    }
    state_.everyDevice = false;
    if (master == kConvert) {
        const ByteContext context{NetworkTime(*network_), armed};
        for (std::size_t i = 0; i < network_->devices.size(); ++i) {
            SimDevice& device = network_->devices[i];
            if (IsThermometer(device.kind) && DeviceAnswers(*network_, static_cast<int>(i))) {
                StartConversion(device, context);
            }
        }
    }
    // No device answers a command sent to all of them.
    return master;
}

std::uint8_t SimulatedBackend::TouchByte(std::uint8_t master) {
    // A held conversion level ends with the next byte; an armed one begins after this byte.
    DropStrongLevel();
    const bool armed = state_.level == BusLevel::Primed;
    const ByteContext context{NetworkTime(*network_), armed};
    std::uint8_t bus = state_.romCommandNext || state_.everyDevice
                           ? SegmentByte(master, armed)
                           : ExchangeByte(*network_, state_.transaction, master, context);
    if (BusShorted(*network_)) {
        bus = 0x00;
    }
    if (armed) {
        state_.level = BusLevel::Strong;
    }
    Charge(kByteMicros);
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
