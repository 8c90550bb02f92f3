// The bus driver library's interface: the ZT operations the program calls.
//
// The library owns the adapter port and everything behind it: each port type has a backend
// (BACKENDS.md beside this file). The default port type is the simulated network (NETWORK.md),
// so the program runs with no hardware attached. Results are signed 16-bit, a session handle is
// signed 32-bit. Every call that takes a session fails (0, or a negative value where noted) unless
// the session is the current one of this process; the state buffer is accepted and not used.
#pragma once

#include <cstdint>

// Port type of the simulated network, the default port type.
inline constexpr std::int16_t kZoltSimulatedPortType = 9;

// Port type of a bus master on a serial port (port 1, the device ZOLT_SERIAL names).
inline constexpr std::int16_t kZoltSerialPortType = 6;

// Size of the version texts written by Get_Version and ZTGetTypeVersion, NUL included.
inline constexpr int kZoltVersionSize = 80;

// The most devices one network holds; a device search finds no more than these, so a list of
// every device met needs no more room.
inline constexpr int kZoltMaxNetworkDevices = 256;

// A file entry on a memory device: bytes 0-3 are the name, byte 4 the extension;
// the rest belongs to the library.
struct ZtFileEntry {
    std::uint8_t bytes[40];
};

// Main driver version text into `version` (80 bytes). Result 1.
std::int16_t Get_Version(char* version);

// The default port: from ZOLT_PORT ("number,type") when set; else port 1 of the serial type when
// ZOLT_SERIAL names a serial device; else the simulated network.
// Result 1 when both were filled, 0 when not (a malformed ZOLT_PORT).
std::int16_t ZTReadDefaultPort(std::int16_t* portNum, std::int16_t* portType);

// Version text of the sub-driver for `portType` into `version` (80 bytes); negative when the
// driver has no sub-driver for that type.
std::int16_t ZTGetTypeVersion(std::int16_t portType, char* version);

// > 0: a session handle; 0: the port is in use by another process (after waiting up to 20 ms
// for it, so a caller may try again at once without spinning); < 0: not available.
std::int32_t ZTExtendedStartSession(std::int16_t portNum, std::int16_t portType, void* reserved);

// Ends the session; a stale, zero or negative handle is harmless. Result 1 when a session ended.
std::int16_t ZTEndSession(std::int32_t session);

// 1 when `session` is the current session of this process, else 0.
std::int16_t ZTValidSession(std::int32_t session);

// Resets the bus: 1 set up, 2 shorted, 3 a hardware problem.
std::int16_t ZTSetup(std::int32_t session);

// romWords[0] == 0: the current device's ROM is read into the eight words;
// otherwise the eight words (one ROM byte each, in ROM byte order) become the current ROM.
std::int16_t ZTRom(std::int32_t session, std::uint8_t* state, std::int16_t* romWords);

// Reset and select the current ROM: 1 when any device answered the reset (0 when none did or
// the bus is shorted). A current device that is not there then answers nothing: its read slots
// stay 0xFF.
std::int16_t ZTAccess(std::int32_t session, std::uint8_t* state);

// As ZTAccess, with the current device's presence confirmed: 1 yes, 0 no.
std::int16_t ZTStrongAccess(std::int32_t session, std::uint8_t* state);

// Device search in binary-search order: 1 or more = a device found and made current;
// below 1 = the search ended (ZTNext keeps giving 0 until the next ZTFirst).
std::int16_t ZTFirst(std::int32_t session, std::uint8_t* state);
std::int16_t ZTNext(std::int32_t session, std::uint8_t* state);

// A family search: one search step started with `family` (0 to 255) as the ROM's first byte.
// 1 or more = a device found and made current: the family's first in search order, or, when
// none of the family answers, the device of another family the search was led to (the caller
// looks at the found ROM's first byte). Below 1 = no device answered. ZTNext goes on from the
// device found, so the rest of the family follows until the first byte changes.
std::int16_t ZTFamilyFirst(std::int32_t session, std::uint8_t* state, std::int16_t family);

// The family bytes of the devices on this port that can hold files, each once, in search order,
// into `families` (room for `max`). Result their count; -1 when the port cannot tell (then any
// device may hold a file) or the session is not valid. No bus traffic.
std::int16_t ZTFileFamilies(std::int32_t session, std::uint8_t* families, std::int16_t max);

// Sends one byte to the selected device; result the byte seen on the bus, negative when the
// session is not valid.
std::int16_t ZTTouchByte(std::int32_t session, std::int16_t byte);

// Sends `count` bytes and replaces each with the byte seen on the bus (0xFF bytes are read
// slots). Result the number of bytes transferred.
std::int16_t ZTBlockStream(std::int32_t session, std::uint8_t* buffer, std::int16_t count);

// Bus level control: (0, 1, 2) arms the conversion level to follow the next byte sent;
// (0, 0, 0) returns the bus to normal level.
std::int16_t ZTTresselLevel(std::int32_t session, std::int16_t operation, std::int16_t levelMode,
                            std::int16_t primeMode);

// Files on the current (memory) device.
// Handle of the file (0 or more), negative (bit 15 set) when it could not be opened.
std::int16_t ZTOpenFile(std::int32_t session, std::uint8_t* state, ZtFileEntry* entry);
// Reads at most `maxBytes` bytes into `buffer`; result the count read (0 or less on failure).
std::int16_t ZTReadFile(std::int32_t session, std::uint8_t* state, std::int16_t handle,
                        std::uint8_t* buffer, std::int16_t maxBytes);
// Harmless on any handle, also a failed one; 1 when a file was closed.
std::int16_t ZTCloseFile(std::int32_t session, std::uint8_t* state, std::int16_t handle);
