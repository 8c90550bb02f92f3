#include "bus/scratchpad_layouts.h"

namespace {

constexpr std::uint8_t kHalfDegreeReserved = 0xFF;
constexpr std::uint8_t kConfigurationMask = 0x9F;
constexpr std::uint8_t kConfigurationForm = 0x1F;

constexpr float kLowestCelsius = -55.0f;
constexpr float kHighestCelsius = 125.0f;

// The power-on scratchpad of each layout: +85 degrees.
constexpr int kPowerOnHalfDegrees = 0x00AA;
constexpr std::uint8_t kPowerOnRemain = 0x0C;
constexpr std::uint8_t kPowerOnPerDegree = 0x10;
constexpr int kPowerOnSixteenths = 0x0550;

int HalfDegreeCount(const std::uint8_t r[9]) {
    // Only bit 0 of r1 is the sign.
    return (r[1] & 1) ? r[0] - 256 : r[0];
}

int SixteenthCount(const std::uint8_t r[9]) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(r[0] | (r[1] << 8)));
}

int ResolutionBits(std::uint8_t configuration) {
    return 9 + ((configuration >> 5) & 0x03);
}

bool DecodeHalfDegree(const std::uint8_t r[9], ScratchpadTemperature* out) {
    const int raw = HalfDegreeCount(r);
    // Floor, not truncation: a raw of -3 (-1.5 degrees) must give -2 for the formula below,
    // or every odd negative raw value would read one degree too warm.
    const int whole = raw >> 1;
    const int remain = r[6];
    const int perDegree = r[7];
    if (perDegree == 0)
        return false;
    const double t = (whole - 0.25) + static_cast<double>(perDegree - remain) / perDegree;
    out->celsius = static_cast<float>(t);
    out->resolutionBits = 0;
    out->conversionMs = kLongestConversionMs;
    out->powerOnValue =
        raw == kPowerOnHalfDegrees && r[6] == kPowerOnRemain && r[7] == kPowerOnPerDegree;
    return true;
}

bool DecodeSixteenth(const std::uint8_t r[9], ScratchpadTemperature* out) {
    const int count = SixteenthCount(r);
    out->celsius = static_cast<float>(count / 16.0);
    out->resolutionBits = ResolutionBits(r[4]);
    out->conversionMs = ConversionMsAtResolution(out->resolutionBits);
    out->powerOnValue = count == kPowerOnSixteenths;
    return true;
}

} // namespace

bool ScratchpadLayoutOf(const std::uint8_t r[9], ScratchpadLayout* layout) {
    if (r[4] == kHalfDegreeReserved) {
        *layout = ScratchpadLayout::HalfDegree;
        return true;
    }
    if ((r[4] & kConfigurationMask) == kConfigurationForm) {
        *layout = ScratchpadLayout::Sixteenth;
        return true;
    }
    return false;
}

int DecodeScratchpad(const std::uint8_t r[9], ScratchpadTemperature* out) {
    ScratchpadTemperature decoded;
    if (!ScratchpadLayoutOf(r, &decoded.layout))
        return 0;
    const bool ok = decoded.layout == ScratchpadLayout::HalfDegree ? DecodeHalfDegree(r, &decoded)
                                                                   : DecodeSixteenth(r, &decoded);
    if (!ok)
        return 0;
    *out = decoded;
    return 1;
}

bool ScratchpadPlausible(const std::uint8_t r[9], const ScratchpadTemperature& decoded) {
    if (decoded.celsius < kLowestCelsius || decoded.celsius > kHighestCelsius)
        return false;
    if (decoded.layout == ScratchpadLayout::HalfDegree) {
        // r1 only extends the sign; the count remain is at most the count per degree.
        return (r[1] == 0x00 || r[1] == 0xFF) && r[6] <= r[7];
    }
    // The bits below the resolution read as 0.
    const int unusedBits = 12 - decoded.resolutionBits;
    return (SixteenthCount(r) & ((1 << unusedBits) - 1)) == 0;
}

std::uint32_t ConversionMsAtResolution(int bits) {
    // 93.75 ms at 9 bits, doubling with each bit.
    if (bits < 9)
        bits = 9;
    if (bits > 12)
        bits = 12;
    const std::uint32_t micros = 93750u << (bits - 9);
    return (micros + 999) / 1000;
}
