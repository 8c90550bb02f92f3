// The simulated network: its devices and bus faults, and the questions every bus operation
// asks of it (who is reachable, who answers, who comes next in a search).
#pragma once

#include "platform/zolt/sim/sim_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// Port numbers run from 1 to kMaxPortNumber; every port reaches the same network.
inline constexpr int kMaxPortNumber = 15;

struct SimNetwork {
    std::vector<SimDevice> devices;
    ValueSchedule shorted = FixedSchedule(0.0); // 1 while the bus is shorted
    bool hardwareFault = false;
    bool busTiming = true; // bus operations take their standard-speed time (bus_time.h)
    bool portUnavailable[kMaxPortNumber + 1] = {};
    std::uint64_t seed = 1;
    std::uint64_t epochMs = 0; // os clock reading at the network's time 0
    std::string source;        // the file it came from, for messages
};

// Milliseconds since the network's time 0 (0 if the clock reads earlier, e.g. a virtual clock
// switched on after loading).
std::uint64_t NetworkTime(const SimNetwork& network);

// Index of the device with `rom`, or -1.
int FindDevice(const SimNetwork& network, const Rom& rom);

// True while the bus is shorted, at this moment of the network's time.
bool BusShorted(const SimNetwork& network);

// True when the device is off the bus at this moment of the network's time.
bool DeviceAbsent(const SimNetwork& network, const SimDevice& device);

// True when every switch channel or coupler branch between the main bus and the device is on
// and every device on that path is present.
bool DeviceReachable(const SimNetwork& network, int index);

// Reachable, present, and the bus able to carry an answer.
bool DeviceAnswers(const SimNetwork& network, int index);

// True when any device answers a bus reset.
bool AnyDeviceAnswers(const SimNetwork& network);

// The answering device that a binary ROM search finds after `after` (the first one when
// `after` is null), or -1 when there is none.
int NextInSearchOrder(const SimNetwork& network, const Rom* after);

// The answering device that a ROM search started from `preset` finds: at every bit where the
// answering devices differ the search takes the preset's bit, elsewhere the one bit they all
// have. A preset of a family byte and zeros finds that family's first device in search order,
// or, when the family has none there, the device the search is led to instead. -1 when no
// device answers.
int PresetSearchTarget(const SimNetwork& network, const Rom& preset);

// The family bytes of the network's memory devices, each once, in search order.
std::vector<std::uint8_t> MemoryFamilies(const SimNetwork& network);

// Gives every device its own noise stream from the network's seed.
void SeedNoiseStreams(SimNetwork& network);

// At the start of a search: each device with the flap fault drops out, or comes back, for
// this search (and what follows it until the next one starts).
void DrawFlaps(SimNetwork& network);

} // namespace zolt
