// Seeded noise for the noisy-device fault: each device draws from its own stream, so a run
// repeats exactly for a given seed whatever the other devices do.
#pragma once

#include "platform/zolt/sim/sim_device.h"

#include <cstdint>

namespace zolt {

// Next value of a splitmix64 stream.
std::uint64_t NextRandom(std::uint64_t* state);

// True with the device's noise probability (never draws when it is 0).
bool NoiseStrikes(SimDevice& device);

// True with the device's flap probability, drawn from its own flap stream.
bool FlapStrikes(SimDevice& device);

// True with the device's power-on reset probability (never draws when it is 0), from the same
// stream.
bool PowerOnResetStrikes(SimDevice& device);

// The byte the device sends, corrupted when the noise strikes.
std::uint8_t NoisyByte(SimDevice& device, std::uint8_t byte);

} // namespace zolt
