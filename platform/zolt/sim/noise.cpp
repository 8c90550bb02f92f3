#include "platform/zolt/sim/noise.h"

namespace zolt {

std::uint64_t NextRandom(std::uint64_t* state) {
    std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

// 53 random bits of the stream as a fraction in [0, 1).
double Draw(std::uint64_t* state) {
    return static_cast<double>(NextRandom(state) >> 11) * (1.0 / 9007199254740992.0);
}

// True with `probability`, drawn from the device's noise stream; no draw at 0.
bool Strikes(SimDevice& device, double probability) {
    if (probability <= 0.0) {
        return false;
    }
    return Draw(&device.noiseState) < probability;
}

} // namespace

bool NoiseStrikes(SimDevice& device) {
    return Strikes(device, device.faults.noise);
}

bool PowerOnResetStrikes(SimDevice& device) {
    return Strikes(device, device.faults.powerOnReset);
}

bool FlapStrikes(SimDevice& device) {
    return Draw(&device.flapState) < device.faults.flap;
}

std::uint8_t NoisyByte(SimDevice& device, std::uint8_t byte) {
    if (!NoiseStrikes(device)) {
        return byte;
    }
    // A flipped bit pattern that is never zero, so the byte really changes.
    const auto flip = static_cast<std::uint8_t>(1 + NextRandom(&device.noiseState) % 255);
    return static_cast<std::uint8_t>(byte ^ flip);
}

} // namespace zolt
