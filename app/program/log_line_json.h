// One stderr line of the program as a JSON object, for --log-format json: journald and log
// shippers read a line each, with the time, a level, the message and fields.
//
//   {"time":"2024-03-01T08:00:00.000Z","level":"warning","message":"...",
//    "fields":{"program":"tressel-sensor","component":"history"}}
//
// The level and the component come from the message's wording, one table each
// (log_line_json.cpp): the texts stay the ones the text form shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// `line` without its line end; the result ends with one. Bytes that are no UTF-8 are taken as
// Latin-1 characters (as the windows show them), so the object is always valid JSON.
std::string LogLineJson(std::int64_t timeMs, std::string_view line);
