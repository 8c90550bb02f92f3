/*
 * Opens, resets and closes the bus session of a tool command and explains failures to open or
 * reset on stderr. The port number, port type and session handle live in the globals PortNum,
 * PortType and BusSession: OpenToolSession fills them, and the reset and the close work on that
 * handle, so a successful open has to come first.
 */
#include "tools/tressel-bus/bus_session.h"

#include "bus/bus_globals.h"
#include "platform/zolt/port_holder.h"
#include "platform/zolt/zolt.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The command name of a running process, or "" when it cannot be read.
std::string ProcessName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

void ReportBusyPort() {
    const int holder = zolt::PortHolder(PortNum);
    std::string who = "another process";
    // With no known holder the general wording stays, and the process name is not looked up.
    if (holder > 0) {
        who = "process " + std::to_string(holder);
        const std::string name = ProcessName(holder);
        if (!name.empty()) {
            who += " (" + name + ")";
        }
    }
    // Stays within 1 to 15: port 3 suggests 4, port 15 suggests 1. Whether the suggested port is
    // free is not checked.
    const int otherPort = PortNum % 15 + 1;
    std::fprintf(stderr,
                 "tressel-bus: port %d is in use by %s; end it, or use another port with "
                 "ZOLT_PORT=NUMBER,TYPE (e.g. ZOLT_PORT=%d,%d)\n",
                 PortNum, who.c_str(), otherPort, PortType);
}

} // namespace

int OpenToolSession() {
    if (ZTReadDefaultPort(&PortNum, &PortType) == 0) {
        std::fprintf(stderr,
                     "tressel-bus: cannot read the default port (is ZOLT_PORT \"number,type\"?)\n");
        return 0;
    }
    BusSession = ZTExtendedStartSession(PortNum, PortType, nullptr);
    // Zero is taken as a port that is in use, a negative result as one that is not available,
    // hence two messages.
    if (BusSession == 0) {
        ReportBusyPort();
        return 0;
    }
    if (BusSession < 0) {
        std::fprintf(stderr, "tressel-bus: port %d (type %d) is not available\n", PortNum,
                     PortType);
        return 0;
    }
    return 1;
}

int SetUpToolBus() {
    switch (ZTSetup(BusSession)) {
    case 1:
        return 1;
    case 2:
        std::fprintf(stderr, "tressel-bus: the bus on port %d is shorted\n", PortNum);
        return 0;
    default:
        std::fprintf(stderr, "tressel-bus: the bus on port %d has a hardware problem\n", PortNum);
        return 0;
    }
}

void CloseToolSession() {
    ZTEndSession(BusSession);
}
