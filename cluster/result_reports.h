// The RESULT lines of the sensors, each built from the result of a script that ended normally and
// printed at level 2, after the indentation for `depth`. `result` is the script's result buffer
// and `size` its size in bytes; a report reads nothing beyond it (missing bytes count as 0).
#pragma once

#include <cstdint>

// "RESULT: (temperature) %5.1f Celcius,  %5.1f Fahrenhiet\n" with C and C × 9 × 0.2 + 32.
void ReportTemperature(float celsius, int depth);

// Byte 0: channel bits; byte 1: the ChannelMask byte. "RESULT: (level) " then, for each channel
// of the mask, "Channel(c)-HIGH " or "Channel(c)-LOW ".
void ReportLevel(const std::uint8_t* result, int size, int depth);
// As ReportLevel with "RESULT: (activity) " and "YES " / "NO ".
void ReportActivity(const std::uint8_t* result, int size, int depth);

// Bit k of the result (bit k mod 8 of byte k / 8) set when the k-th ROM of InitState answered:
// "RESULT: (ordered 'on' list) " then "(k) " and the ROM's 16 hex digits for each.
void ReportOnList(const std::uint8_t* onBits, int size, int depth);

// Words 0 to 3 (little-endian): tick and count of the first read, tick and count of the second.
// "RESULT: (velocity) " with counts per second × ScaleFactorM / ScaleFactorD, and UnitName.
void ReportVelocity(const std::uint8_t* result, int size, int depth);

// Word 1: the count. "RESULT: (count) " with count × ScaleFactorM / ScaleFactorD, and UnitName.
void ReportCount(const std::uint8_t* result, int size, int depth);
