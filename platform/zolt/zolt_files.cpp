// Files on memory devices.
#include "platform/zolt/driver_session.h"
#include "platform/zolt/zolt.h"

namespace {

constexpr std::int16_t kNotOpened = -1;
constexpr std::int16_t kReadFailed = -1;

} // namespace

std::int16_t ZTOpenFile(std::int32_t session, std::uint8_t* state, ZtFileEntry* entry) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    if (backend == nullptr || entry == nullptr) {
        // The same -1 covers a missing session and a null entry, so the caller cannot tell the two
        // apart by the result.
        return kNotOpened;
    }
    return backend->OpenFile(*entry);
}

std::int16_t ZTReadFile(std::int32_t session, std::uint8_t* state, std::int16_t handle,
                        std::uint8_t* buffer, std::int16_t maxBytes) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    // A maxBytes of 0 is let through to the backend; a negative one fails here. The handle is not
    // checked at this level, so judging it is left to the backend.
    if (backend == nullptr || buffer == nullptr || maxBytes < 0) {
        return kReadFailed;
    }
    return backend->ReadFile(handle, buffer, maxBytes);
}

std::int16_t ZTCloseFile(std::int32_t session, std::uint8_t* state, std::int16_t handle) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    if (backend == nullptr) {
        // Closing without a session gives 0, unlike opening and reading, which give -1.
        return 0;
    }
    return backend->CloseFile(handle);
}
