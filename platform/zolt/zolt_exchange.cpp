// Byte and block transfers with the selected device, and the bus level.
#include "platform/zolt/device_exchange.h"
#include "platform/zolt/driver_session.h"
#include "platform/zolt/zolt.h"

namespace {

using zolt::BusLevel;
using zolt::DriverSession;
using zolt::SimNetwork;

std::uint8_t SendByte(DriverSession& session, SimNetwork& network, std::uint8_t master) {
    // A held conversion level ends with the next byte; an armed one begins after this byte.
    zolt::DropStrongLevel(session, network);
    const bool armed = session.level == BusLevel::Primed;
    const zolt::ByteContext context{zolt::NetworkTime(network), armed};
    std::uint8_t bus = zolt::ExchangeByte(network, session.transaction, master, context);
    if (network.shorted) {
        bus = 0x00;
    }
    if (armed) {
        session.level = BusLevel::Strong;
    }
    return bus;
}

} // namespace

std::int16_t ZTTouchByte(std::int32_t session, std::int16_t byte) {
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr) {
        return -1;
    }
    return SendByte(*bus, *network, static_cast<std::uint8_t>(byte & 0xFF));
}

std::int16_t ZTBlockStream(std::int32_t session, std::uint8_t* buffer, std::int16_t count) {
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    for (std::int16_t i = 0; i < count; ++i) {
        buffer[i] = SendByte(*bus, *network, buffer[i]);
    }
    return count;
}

std::int16_t ZTTresselLevel(std::int32_t session, std::int16_t operation, std::int16_t levelMode,
                            std::int16_t primeMode) {
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || operation != 0) {
        return 0;
    }
    if (levelMode == 1 && primeMode == 2) {
        zolt::DropStrongLevel(*bus, *network);
        bus->level = BusLevel::Primed;
        return 1;
    }
    if (levelMode == 0) {
        zolt::DropStrongLevel(*bus, *network);
        bus->level = BusLevel::Normal;
        return 1;
    }
    return 0;
}
