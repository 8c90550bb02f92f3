// Control of the simulated network, for tests and tools: load a network, inject faults, change
// values at run time and look at device state. It is a library of its own (zolt_sim_control),
// which the program does not link. ROMs are given as the program prints them (16 hex digits,
// last byte first). Calls that find no network load the default one first (ZOLT_NETWORK or
// the built-in demo). Results: 1 done, 0 not done (unknown ROM, wrong kind, bad value, no
// network).
#pragma once

#include "platform/zolt/sim/device_kind.h"

#include <cstdint>

enum class SimFileFault { None, OpenFails, ReadFails };

// --- Networks -------------------------------------------------------------------------------

// Loads a network from TOML text; relative tag image paths are taken from the working folder.
// On failure the old network stays and `error` (of `errorSize` bytes) gets the message.
int SimLoadNetworkText(const char* toml, char* error, int errorSize);

// Loads the network file at `path`, as ZOLT_NETWORK would.
int SimLoadNetworkFile(const char* path, char* error, int errorSize);

// Back to the built-in demo network, every device in its power-on state.
int SimLoadDemoNetwork();

// Drops the network: the next session start loads it as a fresh process would, from
// ZOLT_NETWORK or the demo (and reports a bad file once on stderr).
void SimForgetNetwork();

// Puts the port lock files into `directory` (null: the default). Give each test process its own
// folder so parallel test runs do not wait for each other's port.
void SimSetLockDirectory(const char* directory);

// --- Faults ---------------------------------------------------------------------------------

int SimSetAbsent(const char* rom, int absent);
// Probability (0 to 1) that each byte the device sends is corrupted.
int SimSetNoise(const char* rom, double probability);
int SimSetFileFault(const char* rom, SimFileFault fault);
int SimSetBusShorted(int shorted);
int SimSetHardwareFault(int fault);
// Port 1 to 15; an unavailable adapter gives negative session starts.
int SimSetPortAvailable(int port, int available);
// Restarts every device's noise stream from `seed`.
int SimSetSeed(std::uint64_t seed);

// --- Values ---------------------------------------------------------------------------------

// A fixed temperature from now on (-55 to +125); the next completed conversion reads it.
int SimSetTemperature(const char* rom, double celsius);
// From now on a scratchpad read answers the nine `bytes` as they are (the CRC byte too) instead
// of what the device measured; null goes back to the device's own.
int SimSetScratchpad(const char* rom, const std::uint8_t* bytes);
// A fixed external input level (0 or 1) of a switch channel or coupler branch (0 main, 1 aux).
int SimSetInputLevel(const char* rom, int channel, int level);

// --- State ----------------------------------------------------------------------------------

struct SimChannelView {
    int outputOn; // 1: the switch output / coupler branch is on
    int level;    // sensed level, 1 = high
    int activity; // activity latch
};

struct SimSwitchView {
    SimChannelView channels[2];
    int protectedBits; // bits 0-4 of the status byte
};

struct SimCouplerView {
    SimChannelView branches[2]; // 0 main, 1 auxiliary
};

int SimReadSwitch(const char* rom, SimSwitchView* out);
int SimReadCoupler(const char* rom, SimCouplerView* out);
// The counter of `page` now.
int SimReadCounter(const char* rom, int page, std::uint32_t* value);
// The temperature of the last completed conversion (85 until one completes).
int SimReadConvertedTemperature(const char* rom, double* celsius);

struct SimDeviceView {
    char rom[17];
    zolt::DeviceKind kind;
    char parent[17]; // empty on the main bus
    int channel;     // the parent's channel or branch (0 main, 1 aux)
    int absent;
    int reachable; // every branch on its way is on
};

int SimDeviceCount();
int SimDeviceAt(int index, SimDeviceView* out);
