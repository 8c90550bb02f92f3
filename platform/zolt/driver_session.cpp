#include "platform/zolt/driver_session.h"

#include "platform/zolt/network_store.h"
#include "platform/zolt/port_lock.h"
#include "platform/zolt/temperature_device.h"
#include "platform/zolt/zolt.h"

#include <unistd.h>

namespace zolt {

namespace {

struct ProcessSession {
    std::int32_t handle = 0; // 0: no session
    int port = 0;
    int lockFd = -1;
    pid_t owner = 0; // a forked child inherits the memory but not the session
    std::uint32_t generation = 0;
    DriverSession bus;
};

ProcessSession& TheSession() {
    static ProcessSession session;
    return session;
}

std::int32_t NextHandle() {
    static std::int32_t last = 0;
    last = last >= INT32_MAX - 1 ? 1 : last + 1;
    return last;
}

// In a forked child the session and the lock are the parent's: let go of both quietly.
void ForgetIfInherited(ProcessSession& session) {
    if (session.owner != 0 && session.owner != getpid()) {
        DropInheritedLock(&session.lockFd);
        session = ProcessSession{};
    }
}

void CloseSession(ProcessSession& session) {
    if (SimNetwork* network = LoadedNetwork()) {
        if (session.generation == NetworkGeneration()) {
            DropStrongLevel(session.bus, *network);
        }
    }
    session.handle = 0;
    session.bus = DriverSession{};
}

} // namespace

DriverSession* SessionFor(std::int32_t handle, SimNetwork** network) {
    ProcessSession& session = TheSession();
    ForgetIfInherited(session);
    if (handle <= 0 || handle != session.handle) {
        return nullptr;
    }
    SimNetwork* current = LoadedNetwork();
    if (current == nullptr) {
        return nullptr;
    }
    if (session.generation != NetworkGeneration()) {
        session.bus = DriverSession{};
        session.generation = NetworkGeneration();
    }
    *network = current;
    return &session.bus;
}

void DropStrongLevel(DriverSession& session, SimNetwork& network) {
    if (session.level == BusLevel::Strong) {
        EndConversionLevel(network, NetworkTime(network));
    }
    if (session.level != BusLevel::Primed) {
        session.level = BusLevel::Normal;
    }
}

std::int32_t StartSession(int port, int portType) {
    ProcessSession& session = TheSession();
    ForgetIfInherited(session);
    if (session.handle != 0) {
        CloseSession(session);
    }
    if (portType != kZoltSimulatedPortType || port < 1 || port > kMaxPortNumber) {
        ReleasePortLock(&session.lockFd);
        return -1;
    }
    SimNetwork* network = CurrentNetwork();
    if (network == nullptr || network->portUnavailable[port]) {
        ReleasePortLock(&session.lockFd);
        return -1;
    }
    // A start on the port this process holds keeps its lock: only the handle is new.
    if (session.lockFd < 0 || session.port != port) {
        ReleasePortLock(&session.lockFd);
        const LockResult lock = AcquirePortLock(port, &session.lockFd);
        if (lock == LockResult::InUse) {
            return 0;
        }
        if (lock == LockResult::Unavailable) {
            return -1;
        }
    }
    session.port = port;
    session.owner = getpid();
    session.handle = NextHandle();
    session.generation = NetworkGeneration();
    session.bus = DriverSession{};
    return session.handle;
}

int EndSession(std::int32_t handle) {
    ProcessSession& session = TheSession();
    ForgetIfInherited(session);
    if (handle <= 0 || handle != session.handle) {
        return 0;
    }
    CloseSession(session);
    ReleasePortLock(&session.lockFd);
    session.port = 0;
    return 1;
}

} // namespace zolt
