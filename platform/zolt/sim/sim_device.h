// One device of the simulated network: its ROM, kind, place, faults, and the parameters and
// state of its kind. Only the part of its kind is used.
#pragma once

#include "platform/zolt/sim/device_kind.h"
#include "platform/zolt/sim/rom.h"
#include "platform/zolt/sim/value_schedule.h"

#include <cstdint>
#include <vector>

namespace zolt {

// How a memory device's files fail.
enum class FileFault { None, OpenFails, ReadFails };

// Every device starts at 85 degrees until its first conversion completes.
inline constexpr int kPowerOnSixteenths = 85 * 16;
inline constexpr int kMinSixteenths = -55 * 16;
inline constexpr int kMaxSixteenths = 125 * 16;
// The half-degree thermometer's datasheet conversion time: a simulated pass takes what a real
// one would. A network file may set another (up to kMaxConversionMs); the 1/16-degree one's
// follows from its resolution.
inline constexpr std::uint32_t kDefaultConversionMs = 750;
inline constexpr std::uint32_t kMaxConversionMs = 1000;
inline constexpr int kCounterPageSize = 32;
inline constexpr int kMaxCounterPages = 256;
inline constexpr int kFileNameSize = 4;

struct DeviceFaults {
    // Not on the bus while this reads 1 (levels step over the network's time), so a device can
    // vanish, or come back, at a given moment of a run.
    ValueSchedule absent = FixedSchedule(0.0);
    double noise = 0.0; // probability that an answer byte is corrupted
    // Probability that the device drops out at the start of a search and stays out until the
    // next one starts: a bad joint or a long cable that comes and goes between searches.
    double flap = 0.0;
    bool flappedOut = false;
    // Thermometers: probability that a conversion command finds the device just back from a
    // loss of its supply: it does not convert and holds its power-on scratchpad.
    double powerOnReset = 0.0;
    FileFault files = FileFault::None;
};

// Bits of resolution of a 1/16-degree thermometer (its configuration byte), 9 to 12.
inline constexpr int kLowestResolutionBits = 9;
inline constexpr int kHighestResolutionBits = 12;

// The state of both thermometer kinds; the kind says which scratchpad layout it answers with.
struct TemperatureState {
    ValueSchedule celsius = FixedSchedule(20.0);
    int resolutionBits = kHighestResolutionBits; // 1/16-degree kind only
    std::uint32_t conversionMs = kDefaultConversionMs;
    int scratchSixteenths = kPowerOnSixteenths; // last completed conversion
    bool converting = false;                    // powered conversion under way
    std::uint64_t conversionStartMs = 0;
    // With its own supply the device needs no conversion level: a conversion simply ends
    // conversionMs after its command.
    bool externalSupply = false;
    bool selfConverting = false;
    // Set by tests: a scratchpad read answers these nine bytes as they are, CRC byte included,
    // in place of the device's own, so a reader can be shown answers no device would send.
    bool forcedScratchpad = false;
    std::uint8_t forcedScratchpadBytes[9] = {};
};

// One output channel of a dual-channel switch or one branch of a coupler.
struct ChannelState {
    bool outputOn = false;
    ValueSchedule input = FixedSchedule(1.0); // external level, 1 = high
    bool lastLevel = true;                    // sensed level at the last update
    std::uint64_t lastInputChanges = 0;
    bool activity = false; // latch: set on a change of the sensed level
    bool shorted = false;  // coupler fault: the branch line is held low, nothing behind answers
};

struct SwitchState {
    ChannelState channels[2];
    bool externalSupply = false;
    std::uint8_t protectedBits = 0x1F; // bits 0-4 of the status byte
};

struct CouplerState {
    ChannelState branches[2]; // 0 main, 1 auxiliary
};

struct CounterState {
    int pages = 16;
    std::vector<double> rates;         // counts per second, one per page
    std::vector<std::uint32_t> starts; // value at the network's time 0, one per page
    std::vector<std::uint8_t> memory;  // pages * 32 bytes
};

struct MemoryFile {
    char name[kFileNameSize]; // blank-padded
    std::uint8_t extension;
    std::vector<std::uint8_t> data;
};

struct MemoryState {
    std::vector<MemoryFile> files;
};

struct SimDevice {
    Rom rom{};
    DeviceKind kind = DeviceKind::Memory;
    int parent = -1; // index of the switch or coupler it sits behind; -1 on the main bus
    int channel = 0; // the parent's channel (coupler: 0 main, 1 auxiliary)
    DeviceFaults faults;
    std::uint64_t noiseState = 0; // the device's own random stream
    std::uint64_t flapState = 0;  // its own stream for the flap fault, apart from the noise
    TemperatureState temperature;
    SwitchState switcher;
    CouplerState coupler;
    CounterState counter;
    MemoryState memory;
};

} // namespace zolt
