// Bus set-up, ROM selection and the device search.
#include "platform/zolt/driver_session.h"
#include "platform/zolt/zolt.h"

// Returns 0 when the session has no backend, otherwise whatever the backend's Setup gives,
// unchanged.
std::int16_t ZTSetup(std::int32_t session) {
    zolt::BusBackend* backend = zolt::BackendFor(session);
    if (backend == nullptr) {
        return 0;
    }
    return backend->Setup();
}

// The first word picks the direction: 0 reads the current ROM into `romWords`, anything else makes
// the eight-bit values in `romWords` the current ROM.
std::int16_t ZTRom(std::int32_t session, std::uint8_t* state, std::int16_t* romWords) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    if (backend == nullptr || romWords == nullptr) {
        return 0;
    }
    std::uint8_t rom[zolt::kRomBytes] = {};
    if (romWords[0] == 0) {
        const bool set = backend->CurrentRom(rom);
        for (int i = 0; i < zolt::kRomBytes; ++i) {
            // Each ROM byte gets a 16-bit word of its own. With no ROM set the words are all zero,
            // and the call still returns 1.
            romWords[i] = set ? rom[i] : 0;
        }
        return 1;
    }
    for (int i = 0; i < zolt::kRomBytes; ++i) {
        // The high byte of a word is dropped: 0x0128 is stored as 0x28.
        rom[i] = static_cast<std::uint8_t>(romWords[i] & 0xFF);
    }
    backend->SetCurrentRom(rom);
    return 1;
}

std::int16_t ZTAccess(std::int32_t session, std::uint8_t* state) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    // `&&` binds tighter than `?:`, so a null backend ends the test before Access is called and
    // gives 0.
    return backend != nullptr && backend->Access() ? 1 : 0;
}

std::int16_t ZTStrongAccess(std::int32_t session, std::uint8_t* state) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    return backend != nullptr && backend->StrongAccess() ? 1 : 0;
}

std::int16_t ZTFirst(std::int32_t session, std::uint8_t* state) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    return backend != nullptr ? backend->SearchFirst() : 0;
}

std::int16_t ZTNext(std::int32_t session, std::uint8_t* state) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    return backend != nullptr ? backend->SearchNext() : 0;
}

std::int16_t ZTFamilyFirst(std::int32_t session, std::uint8_t* state, std::int16_t family) {
    (void)state;
    zolt::BusBackend* backend = zolt::BackendFor(session);
    // Checked before the narrowing below, which would otherwise turn 0x110 into family 0x10.
    if (backend == nullptr || family < 0 || family > 0xFF) {
        return 0;
    }
    return backend->SearchFamily(static_cast<std::uint8_t>(family));
}

std::int16_t ZTFileFamilies(std::int32_t session, std::uint8_t* families, std::int16_t max) {
    zolt::BusBackend* backend = zolt::BackendFor(session);
    // Failure is -1 here, because 0 can be a true count. A `max` of 0 is passed on to the backend.
    if (backend == nullptr || families == nullptr || max < 0) {
        return -1;
    }
    return static_cast<std::int16_t>(backend->FileFamilies(families, max));
}
