#include "platform/zolt/driver_session.h"

#include "platform/zolt/port_lock.h"

#include <unistd.h>

namespace zolt {

namespace {

struct ProcessSession {
    std::int32_t handle = 0; // 0: no session
    int port = 0;
    int lockFd = -1;
    pid_t owner = 0; // a forked child inherits the memory but not the session
    BusBackend* backend = nullptr;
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
    session.backend->EndSession();
    session.handle = 0;
    session.backend = nullptr;
}

} // namespace

BusBackend* BackendFor(std::int32_t handle) {
    ProcessSession& session = TheSession();
    ForgetIfInherited(session);
    if (handle <= 0 || handle != session.handle || !session.backend->SessionUsable()) {
        return nullptr;
    }
    return session.backend;
}

std::int32_t StartSession(int port, int portType) {
    ProcessSession& session = TheSession();
    ForgetIfInherited(session);
    if (session.handle != 0) {
        CloseSession(session);
    }
    // An unknown port type fails as a port that is not there does.
    BusBackend* backend = BackendForPortType(portType);
    if (backend == nullptr || !backend->PortAvailable(port)) {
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
    session.backend = backend;
    backend->BeginSession(port);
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
