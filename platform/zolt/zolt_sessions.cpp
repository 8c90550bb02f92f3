// Session start, end and check.
#include "platform/zolt/driver_session.h"
#include "platform/zolt/zolt.h"

#include <new>

std::int32_t ZTExtendedStartSession(std::int16_t portNum, std::int16_t portType, void* reserved) {
    (void)reserved;
    // Running out of memory becomes the result -1, so that exception does not reach a caller who
    // expects a plain number. Other exception types would still pass through.
    try {
        return zolt::StartSession(portNum, portType);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

std::int16_t ZTEndSession(std::int32_t session) {
    return static_cast<std::int16_t>(zolt::EndSession(session));
}

std::int16_t ZTValidSession(std::int32_t session) {
    return zolt::BackendFor(session) != nullptr ? 1 : 0;
}
