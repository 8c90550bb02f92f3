/*
 * Passes the question to the lock code, keeping port_lock.h from callers.
 */
#include "platform/zolt/port_holder.h"

#include "platform/zolt/port_lock.h"

namespace zolt {

int PortHolder(int port) {
    return PortLockHolder(port);
}

} // namespace zolt
