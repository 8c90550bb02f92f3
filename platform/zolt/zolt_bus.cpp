// Bus set-up, ROM selection and the device search.
#include "platform/zolt/driver_session.h"
#include "platform/zolt/zolt.h"

namespace {

using zolt::DriverSession;
using zolt::SimNetwork;

// A reset pulse: ends the conversion level and the transaction under way. True when a device
// answered with its presence pulse.
bool ResetBus(DriverSession& session, SimNetwork& network) {
    zolt::DropStrongLevel(session, network);
    zolt::StartTransaction(session.transaction, -1);
    return zolt::AnyDeviceAnswers(network);
}

// The device of the current ROM when it answers, else -1.
int CurrentDevice(const DriverSession& session, const SimNetwork& network) {
    if (!session.romSet) {
        return -1;
    }
    const int index = zolt::FindDevice(network, session.currentRom);
    return zolt::DeviceAnswers(network, index) ? index : -1;
}

std::int16_t SearchFrom(DriverSession& session, SimNetwork& network, const zolt::Rom* after) {
    session.searchStarted = true;
    ResetBus(session, network);
    const int found = zolt::NextInSearchOrder(network, after);
    if (found < 0) {
        session.searchEnded = true;
        return 0;
    }
    session.searchEnded = false;
    session.lastFound = network.devices[static_cast<std::size_t>(found)].rom;
    session.currentRom = session.lastFound;
    session.romSet = true;
    return 1;
}

} // namespace

std::int16_t ZTSetup(std::int32_t session) {
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr) {
        return 0;
    }
    ResetBus(*bus, *network);
    if (network->hardwareFault) {
        return 3;
    }
    return network->shorted ? 2 : 1;
}

std::int16_t ZTRom(std::int32_t session, std::uint8_t* state, std::int16_t* romWords) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || romWords == nullptr) {
        return 0;
    }
    if (romWords[0] == 0) {
        for (int i = 0; i < 8; ++i) {
            romWords[i] = bus->romSet ? bus->currentRom.bytes[i] : 0;
        }
        return 1;
    }
    for (int i = 0; i < 8; ++i) {
        bus->currentRom.bytes[i] = static_cast<std::uint8_t>(romWords[i] & 0xFF);
    }
    bus->romSet = true;
    return 1;
}

std::int16_t ZTAccess(std::int32_t session, std::uint8_t* state) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || !ResetBus(*bus, *network)) {
        return 0;
    }
    // Selecting a ROM that no device answers to leaves every device listening.
    zolt::StartTransaction(bus->transaction, CurrentDevice(*bus, *network));
    return 1;
}

std::int16_t ZTStrongAccess(std::int32_t session, std::uint8_t* state) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || !ResetBus(*bus, *network)) {
        return 0;
    }
    const int device = CurrentDevice(*bus, *network);
    zolt::StartTransaction(bus->transaction, device);
    return device >= 0 ? 1 : 0;
}

std::int16_t ZTFirst(std::int32_t session, std::uint8_t* state) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr) {
        return 0;
    }
    return SearchFrom(*bus, *network, nullptr);
}

std::int16_t ZTNext(std::int32_t session, std::uint8_t* state) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr) {
        return 0;
    }
    if (!bus->searchStarted) {
        return SearchFrom(*bus, *network, nullptr);
    }
    if (bus->searchEnded) {
        return 0;
    }
    return SearchFrom(*bus, *network, &bus->lastFound);
}
