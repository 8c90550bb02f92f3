// The temperature device. Commands: 0x44 start conversion, 0xB8 recall calibration, 0xBE read
// scratchpad (nine bytes, the last a CRC-8). The device is bus-powered: a conversion completes
// only while the master holds the bus at conversion level for the whole conversion time.
#pragma once

#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/sim_network.h"

#include <cstdint>

namespace zolt {

inline constexpr int kScratchpadSize = 9;
inline constexpr std::uint8_t kCountsPerDegree = 16;

// The answer of the device to one master byte before its answer is queued, or kDeviceListens;
// ExchangeByte sends the queued answer.
int TemperatureByte(SimDevice& device, DeviceTransaction& transaction, std::uint8_t master,
                    const ByteContext& context);

// A convert command that reached `device` with every other device of its segment (after a
// skip-ROM): the same start as a convert command to the device alone.
void StartConversion(SimDevice& device, const ByteContext& context);

// The bus leaves conversion level at `now`: conversions that had their full time complete,
// the others are lost.
void EndConversionLevel(SimNetwork& network, std::uint64_t now);

// Degrees in 1/16 steps, rounded and held to the device's range of -55 to +125.
int CelsiusToSixteenths(double celsius);

// The scratchpad for a temperature in 1/16 degrees: r0/r1 a signed 9-bit half-degree count,
// r2/r3 alarm bytes, r4/r5 0xFF, r6 count remain, r7 counts per degree, r8 the CRC-8.
void EncodeScratchpad(int sixteenths, std::uint8_t scratchpad[kScratchpadSize]);

} // namespace zolt
