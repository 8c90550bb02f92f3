#include "tools/tressel-bus/bus_session.h"

#include "bus/bus_globals.h"
#include "platform/zolt/zolt.h"

#include <cstdio>

int OpenToolSession() {
    if (ZTReadDefaultPort(&PortNum, &PortType) == 0) {
        std::fprintf(stderr,
                     "tressel-bus: cannot read the default port (is ZOLT_PORT \"number,type\"?)\n");
        return 0;
    }
    BusSession = ZTExtendedStartSession(PortNum, PortType, nullptr);
    if (BusSession == 0) {
        std::fprintf(stderr, "tressel-bus: port %d is in use by another process\n", PortNum);
        return 0;
    }
    if (BusSession < 0) {
        std::fprintf(stderr, "tressel-bus: port %d (type %d) is not available\n", PortNum,
                     PortType);
        return 0;
    }
    return 1;
}

void CloseToolSession() {
    ZTEndSession(BusSession);
}
