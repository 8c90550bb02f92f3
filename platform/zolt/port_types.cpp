// The one table of port types and their backends. A new kind of port is one more row here (see
// BACKENDS.md); this is the only unit of the front that names a backend.
#include "platform/zolt/bus_backend.h"
#include "platform/zolt/serial/serial_backend.h"
#include "platform/zolt/sim/sim_backend.h"

namespace zolt {

namespace {

struct PortTypeRow {
    int portType;
    BusBackend& (*backend)();
};

BusBackend& SimulatedNetwork() {
    static SimulatedBackend simulated;
    return simulated;
}

BusBackend& SerialPort() {
    static SerialBackend serial;
    return serial;
}

constexpr PortTypeRow kPortTypes[] = {
    {kZoltSimulatedPortType, SimulatedNetwork},
    {kZoltSerialPortType, SerialPort},
};

} // namespace

BusBackend* BackendForPortType(int portType) {
    for (const PortTypeRow& row : kPortTypes) {
        if (row.portType == portType) {
            return &row.backend();
        }
    }
    return nullptr;
}

} // namespace zolt
