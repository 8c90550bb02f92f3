// The temperature devices: the half-degree one and the 1/16-degree one, which take the same
// commands and differ in their scratchpad. Commands: 0x44 start conversion, 0xB8 recall
// calibration, 0xBE read scratchpad (nine bytes, the last a CRC-8). A bus-powered device
// converts only while the master holds the bus at conversion level for the whole conversion
// time.
#pragma once

#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/sim_network.h"

#include <cstdint>

namespace zolt {

inline constexpr int kScratchpadSize = 9;
inline constexpr std::uint8_t kCountsPerDegree = 16;

// Either thermometer kind.
bool IsThermometer(DeviceKind kind);

// The datasheet conversion time of a 1/16-degree device at `bits` of resolution, whole ms
// rounded up: 94, 188, 375, 750.
std::uint32_t ConversionMsAtBits(int bits);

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

// The 1/16-degree scratchpad: r0/r1 the signed count of 1/16 degrees (low byte first), the bits
// below `bits` of resolution 0, r2/r3 alarm bytes, r4 the configuration byte 0 R1 R0 1 1 1 1 1,
// r5..r7 0xFF 0x0C 0x10, r8 the CRC-8.
void EncodeFineScratchpad(int sixteenths, int bits, std::uint8_t scratchpad[kScratchpadSize]);

} // namespace zolt
