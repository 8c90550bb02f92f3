// The port types this driver has, each with its backend. A new kind of port is one more line
// here (see BACKENDS.md).
#include "platform/zolt/bus_backend.h"
#include "platform/zolt/sim/sim_backend.h"

namespace zolt {

BusBackend* BackendForPortType(int portType) {
    static SimulatedBackend simulated;
    switch (portType) {
    case kZoltSimulatedPortType:
        return &simulated;
    default:
        return nullptr;
    }
}

} // namespace zolt
