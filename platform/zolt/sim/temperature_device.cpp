#include "platform/zolt/sim/temperature_device.h"

#include "platform/zolt/sim/device_crc.h"
#include "platform/zolt/sim/noise.h"

#include <algorithm>
#include <cmath>

namespace zolt {

namespace {

// kConverting: after a convert command, each read slot says whether the conversion still runs.
enum Phase {
    kCommand = kPhaseCommand,
    kConverting = 1,
    kAnswering = kPhaseAnswering,
    kSilent = kPhaseSilent
};

constexpr std::uint8_t kStartConversion = 0x44;
constexpr std::uint8_t kRecallCalibration = 0xB8;
constexpr std::uint8_t kReadScratchpad = 0xBE;
constexpr std::uint8_t kReadPowerSupply = 0xB4;
constexpr std::uint8_t kReadSlots = 0xFF;
constexpr std::uint8_t kAlarmHigh = 75;
constexpr std::uint8_t kAlarmLow = 70;

// C++ division cuts toward zero, which would round negative temperatures the wrong way: -3 / 2 is
// -1, while this gives -2. The divisor must be positive.
int FloorDivide(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void FinishSelfPoweredConversion(TemperatureState& state, std::uint64_t now) {
    const std::uint64_t done = state.conversionStartMs + state.conversionMs;
    if (state.selfConverting && now >= done) {
        // The temperature is taken at the moment the conversion ended, not at `now`, so a late
        // read does not shift the result.
        state.scratchSixteenths = CelsiusToSixteenths(LinearValueAt(state.celsius, done));
        state.selfConverting = false;
    }
}

void AppendCrc(std::uint8_t scratchpad[kScratchpadSize]) {
    std::uint8_t crc = 0;
    for (int i = 0; i < kScratchpadSize - 1; ++i) {
        crc = DeviceCrc8(crc, scratchpad[i]);
    }
    scratchpad[kScratchpadSize - 1] = crc;
}

void EncodeFor(const SimDevice& device, int sixteenths, std::uint8_t scratchpad[kScratchpadSize]) {
    if (device.kind == DeviceKind::FineTemperature) {
        EncodeFineScratchpad(sixteenths, device.temperature.resolutionBits, scratchpad);
    } else {
        EncodeScratchpad(sixteenths, scratchpad);
    }
}

} // namespace

bool IsThermometer(DeviceKind kind) {
    return kind == DeviceKind::Temperature || kind == DeviceKind::FineTemperature;
}

std::uint32_t ConversionMsAtBits(int bits) {
    const int clamped = std::clamp(bits, kLowestResolutionBits, kHighestResolutionBits);
    const std::uint32_t micros = 93750u << (clamped - kLowestResolutionBits);
    return (micros + 999) / 1000;
}

int CelsiusToSixteenths(double celsius) {
    // NaN and infinity cannot be converted to int, so they become the power-on value.
    if (!std::isfinite(celsius)) {
        return kPowerOnSixteenths;
    }
    const double sixteenths = std::round(celsius * 16.0);
    // The limits are applied while the value is still a double, because casting one outside int's
    // range is undefined.
    if (sixteenths < kMinSixteenths) {
        return kMinSixteenths;
    }
    if (sixteenths > kMaxSixteenths) {
        return kMaxSixteenths;
    }
    return static_cast<int>(sixteenths);
}

void EncodeScratchpad(int sixteenths, std::uint8_t scratchpad[kScratchpadSize]) {
    // The half-degree count is the temperature rounded to the nearest half degree, as the device
    // measures it; count remain carries the sixteenths so that a reader computing
    // T = (whole - 0.25) + (16 - remain) / 16 with whole = floor(raw / 2) gets T back exactly:
    // remain = 16 * whole + 12 - T * 16, which stays within 0..16.
    const int raw = FloorDivide(sixteenths + 4, 8);
    const int whole = FloorDivide(raw, 2);
    const int remain = 16 * whole + 12 - sixteenths;
    scratchpad[0] = static_cast<std::uint8_t>(raw & 0xFF);
    scratchpad[1] = raw < 0 ? 0xFF : 0x00;
    scratchpad[2] = kAlarmHigh;
    scratchpad[3] = kAlarmLow;
    scratchpad[4] = 0xFF;
    scratchpad[5] = 0xFF;
    scratchpad[6] = static_cast<std::uint8_t>(remain);
    scratchpad[7] = kCountsPerDegree;
    AppendCrc(scratchpad);
}

void EncodeFineScratchpad(int sixteenths, int bits, std::uint8_t scratchpad[kScratchpadSize]) {
    const int clamped = std::clamp(bits, kLowestResolutionBits, kHighestResolutionBits);
    // The device measures to its resolution: the steps below it read as 0 (rounded down, as
    // the converter truncates).
    const int step = 1 << (kHighestResolutionBits - clamped);
    const int count = FloorDivide(sixteenths, step) * step;
    const auto word = static_cast<std::uint16_t>(count);
    scratchpad[0] = static_cast<std::uint8_t>(word & 0xFF);
    scratchpad[1] = static_cast<std::uint8_t>(word >> 8);
    scratchpad[2] = kAlarmHigh;
    scratchpad[3] = kAlarmLow;
    scratchpad[4] = static_cast<std::uint8_t>(((clamped - kLowestResolutionBits) << 5) | 0x1F);
    scratchpad[5] = 0xFF;
    scratchpad[6] = 0x0C;
    scratchpad[7] = 0x10;
    AppendCrc(scratchpad);
}

void StartConversion(SimDevice& device, const ByteContext& context) {
    TemperatureState& state = device.temperature;
    if (PowerOnResetStrikes(device)) {
        // Just back from a loss of its supply: the power-on scratchpad, and no conversion.
        state.scratchSixteenths = kPowerOnSixteenths;
        state.converting = false;
        state.selfConverting = false;
        return;
    }
    // Without the conversion level (or a supply of its own) the bus cannot power the
    // conversion: the device browns out and comes back with its power-on scratchpad.
    state.converting = context.strongLevelFollows && !state.externalSupply;
    state.selfConverting = state.externalSupply;
    state.conversionStartMs = context.now;
    if (!state.converting && !state.selfConverting) {
        state.scratchSixteenths = kPowerOnSixteenths;
    }
}

int TemperatureByte(SimDevice& device, DeviceTransaction& transaction, std::uint8_t master,
                    const ByteContext& context) {
    TemperatureState& state = device.temperature;
    switch (transaction.phase) {
    case kCommand:
        transaction.phase = kSilent;
        if (master == kStartConversion) {
            StartConversion(device, context);
            transaction.phase = kConverting;
        } else if (master == kReadPowerSupply) {
            // Read slots: a bus-powered device holds them at 0, one with its own supply leaves
            // them at 1.
            QueueAnswer(transaction, state.externalSupply ? 0xFF : 0x00);
            transaction.phase = kAnswering;
        } else if (master == kReadScratchpad) {
            FinishSelfPoweredConversion(state, context.now);
            std::uint8_t scratchpad[kScratchpadSize];
            EncodeFor(device, state.scratchSixteenths, scratchpad);
            if (state.forcedScratchpad) {
                std::copy(state.forcedScratchpadBytes,
                          state.forcedScratchpadBytes + kScratchpadSize, scratchpad);
            }
            for (std::uint8_t byte : scratchpad) {
                QueueAnswer(transaction, byte);
            }
            transaction.phase = kAnswering;
        } else if (master == kRecallCalibration) {
            // The alarm bytes are fixed here, so there is nothing to reload.
        }
        return kDeviceListens;
    case kConverting:
        // A device on its own supply answers read slots with 0 until its conversion ends on
        // the bus clock. A bus-powered one cannot: the slot ended the conversion level.
        if (master != kReadSlots) {
            transaction.phase = kSilent;
            return kDeviceListens;
        }
        FinishSelfPoweredConversion(state, context.now);
        return state.selfConverting ? 0x00 : kDeviceListens;
    default:
        return kDeviceListens;
    }
}

void EndConversionLevel(SimNetwork& network, std::uint64_t now) {
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        SimDevice& device = network.devices[i];
        if (!IsThermometer(device.kind) || !device.temperature.converting) {
            continue;
        }
        TemperatureState& state = device.temperature;
        state.converting = false;
        const std::uint64_t done = state.conversionStartMs + state.conversionMs;
        if (now >= done && DeviceAnswers(network, static_cast<int>(i))) {
            state.scratchSixteenths = CelsiusToSixteenths(LinearValueAt(state.celsius, done));
        }
    }
}

} // namespace zolt
