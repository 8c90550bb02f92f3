// Times as text: ISO 8601, UTC, with milliseconds, as reading lines, exports and MQTT payloads
// write them.
#pragma once

#include <cstdint>
#include <string>

namespace core {

// "2024-03-01T08:00:01.234Z" for milliseconds since 1970, UTC.
std::string FormatUtcTime(std::int64_t timeMs);
// Parses the forms FormatUtcTime writes, also without the milliseconds, without "Z", with a blank
// for "T", or a date alone (midnight). false for anything else.
bool ParseUtcTime(const std::string& text, std::int64_t* timeMs);

} // namespace core
