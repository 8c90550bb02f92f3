// What stands behind one port type of the driver. The ZT operations (zolt.h) keep the session
// handle, the port lock and the checks of their arguments; everything that touches a bus goes
// to the backend of the session's port type. BACKENDS.md beside this file says how one is added.
//
// A backend serves one session at a time: the process has at most one, and the driver ends it
// (EndSession) before it begins another. Every call between BeginSession and EndSession belongs
// to that session; SessionUsable is asked before each of them.
#pragma once

#include "platform/zolt/zolt.h"

#include <cstdint>

namespace zolt {

inline constexpr int kRomBytes = 8;

class BusBackend {
  public:
    virtual ~BusBackend() = default;

    // Version text of this port type, as ZTGetTypeVersion gives it.
    virtual const char* PortVersion() const = 0;

    // --- Sessions ---------------------------------------------------------------------------

    // Whether a session may start on `port`: a port number this type knows, with its adapter
    // (or network) there. Asked before the port lock is taken.
    virtual bool PortAvailable(int port) = 0;

    // A session starts on `port`, which this process now holds: the bus state starts afresh.
    virtual void BeginSession(int port) = 0;

    // The session ends: the bus is left at normal level and the bus state dropped.
    virtual void EndSession() = 0;

    // False when the port has gone away under the session (the simulated network was dropped):
    // the operation then fails as it does for a session that is not valid.
    virtual bool SessionUsable() = 0;

    // --- Reset, selection, search -----------------------------------------------------------

    // Bus reset: 1 set up, 2 shorted, 3 a hardware problem.
    virtual std::int16_t Setup() = 0;

    // The current ROM, in ROM byte order; false when no ROM was set or found yet.
    virtual bool CurrentRom(std::uint8_t rom[kRomBytes]) = 0;
    virtual void SetCurrentRom(const std::uint8_t rom[kRomBytes]) = 0;

    // Reset and select the current ROM: true when any device answered the reset.
    virtual bool Access() = 0;
    // Reset and select: true when the current device itself is there.
    virtual bool StrongAccess() = 0;

    // Device search in binary-search order, as ZTFirst and ZTNext give it: 1 found and made
    // current, 0 the search ended.
    virtual std::int16_t SearchFirst() = 0;
    virtual std::int16_t SearchNext() = 0;
    // A search started with `family` as the ROM's first byte (the rest zeros): 1 with the
    // device it finds made current (that family's first, or another family's when it has none
    // there), 0 when no device answered. SearchNext goes on from the device found.
    virtual std::int16_t SearchFamily(std::uint8_t family) = 0;

    // The family bytes of the devices that can hold files, in search order, into `families`
    // (room for `max`); their count, or -1 when the port cannot tell which families those are.
    virtual int FileFamilies(std::uint8_t* families, int max);

    // --- Byte exchange and the bus level ----------------------------------------------------

    // Sends one byte; result the byte seen on the bus.
    virtual std::uint8_t TouchByte(std::uint8_t byte) = 0;

    // Sends `count` (above 0) bytes, each replaced by the byte seen on the bus; result the count
    // transferred. By default one byte after another; a backend with a block transfer of its
    // own overrides it.
    virtual std::int16_t BlockStream(std::uint8_t* buffer, std::int16_t count);

    // The conversion level follows the next byte sent, and holds until NormalLevel or other
    // bus traffic.
    virtual void ArmConversionLevel() = 0;
    virtual void NormalLevel() = 0;

    // --- Files on the current (memory) device -----------------------------------------------

    // Handle (0 or more) of the file `entry` names, negative when it could not be opened.
    virtual std::int16_t OpenFile(const ZtFileEntry& entry) = 0;
    // Up to `maxBytes` (0 or more) bytes into `buffer`; the count, negative on failure.
    virtual std::int16_t ReadFile(std::int16_t handle, std::uint8_t* buffer,
                                  std::int16_t maxBytes) = 0;
    // 1 when the handle was open and is closed now, else 0.
    virtual std::int16_t CloseFile(std::int16_t handle) = 0;
};

// The backend of `portType`, or null when the driver has none for it.
BusBackend* BackendForPortType(int portType);

} // namespace zolt
