// The two scratchpad layouts a thermometer answers with, told apart by byte 4, and the
// temperature each gives. Every reader of a thermometer computes its temperature here.
//
// Half-degree layout: r0/r1 a signed 9-bit count of half degrees (bit 0 of r1 the sign), r2/r3
// alarms, r4/r5 reserved (0xFF), r6 count remain, r7 count per degree, r8 CRC-8.
// 1/16-degree layout: r0/r1 a signed 16-bit count of 1/16 degrees, low byte first, r2/r3
// alarms, r4 the configuration byte 0 R1 R0 1 1 1 1 1 (9 + R bits of resolution), r5..r7
// reserved, r8 CRC-8.
#pragma once

#include <cstdint>

enum class ScratchpadLayout { HalfDegree, Sixteenth };

struct ScratchpadTemperature {
    ScratchpadLayout layout = ScratchpadLayout::HalfDegree;
    float celsius = 0.0f;
    // Bits of resolution of the 1/16-degree layout (9 to 12); 0 for the half-degree layout,
    // whose count remain gives 1/16 degree.
    int resolutionBits = 0;
    // The longest the device's conversion takes by its datasheet, in milliseconds.
    std::uint32_t conversionMs = 0;
    // The scratchpad a device holds at power-on, before any conversion: 85 degrees.
    bool powerOnValue = false;
};

// The layout of the scratchpad r0..r8 by its byte 4; false when r4 is neither form.
bool ScratchpadLayoutOf(const std::uint8_t r[9], ScratchpadLayout* layout);

// The temperature in r0..r8 (CRC already checked) by its layout's rule; 0 when the layout is
// unknown or its numbers cannot be computed (a count per degree of 0).
int DecodeScratchpad(const std::uint8_t r[9], ScratchpadTemperature* out);

// Whether a thermometer could have sent r0..r8 as decoded: the bits its layout fixes are as it
// fixes them and the temperature is within -55 to +125 degrees. Anything else was corrupted on
// its way in a way the CRC-8 happened not to catch.
bool ScratchpadPlausible(const std::uint8_t r[9], const ScratchpadTemperature& decoded);

// The datasheet conversion time of a 1/16-degree thermometer at `bits` of resolution (9 to 12),
// rounded up to whole milliseconds: 94, 188, 375, 750.
std::uint32_t ConversionMsAtResolution(int bits);

// The longest conversion of any thermometer: the half-degree one, and the 1/16 at 12 bits.
inline constexpr std::uint32_t kLongestConversionMs = 750;
