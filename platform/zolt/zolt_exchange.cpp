// Byte and block transfers with the selected device, and the bus level.
#include "platform/zolt/driver_session.h"
#include "platform/zolt/zolt.h"

// A missing session gives -1 and not 0, because 0 is a value that a byte on the bus can have.
std::int16_t ZTTouchByte(std::int32_t session, std::int16_t byte) {
    zolt::BusBackend* backend = zolt::BackendFor(session);
    if (backend == nullptr) {
        return -1;
    }
    // The mask makes a sign-extended argument harmless: -1 goes out as 0xFF.
    return backend->TouchByte(static_cast<std::uint8_t>(byte & 0xFF));
}

std::int16_t ZTBlockStream(std::int32_t session, std::uint8_t* buffer, std::int16_t count) {
    zolt::BusBackend* backend = zolt::BackendFor(session);
    // A zero or negative count ends here with 0, before the backend sees it.
    if (backend == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    return backend->BlockStream(buffer, count);
}

std::int16_t ZTTresselLevel(std::int32_t session, std::int16_t operation, std::int16_t levelMode,
                            std::int16_t primeMode) {
    zolt::BusBackend* backend = zolt::BackendFor(session);
    if (backend == nullptr || operation != 0) {
        return 0;
    }
    // Just the pair 1 and 2 arms the conversion level; levelMode 0 returns to normal whatever
    // primeMode says. Other combinations give 0 and leave the bus alone.
    if (levelMode == 1 && primeMode == 2) {
        backend->ArmConversionLevel();
        return 1;
    }
    if (levelMode == 0) {
        backend->NormalLevel();
        return 1;
    }
    return 0;
}
