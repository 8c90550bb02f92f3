// The times --from and --to take:
//   RFC 3339 with any offset   2024-03-01T08:00:00Z, 2024-03-01T09:00:00+01:00, .250 allowed
//   local time                 2024-03-01, 2024-03-01 09:00, 2024-03-01T09:00:30 (the TZ's time)
//   relative to now            now, -30s, -30m, -2h, -7d
#pragma once

#include <cstdint>
#include <string>

// The text's time in milliseconds since 1970 (UTC), `nowMs` the present for the relative forms.
// False with `error` naming the text and the accepted forms.
bool ParseTimeArgument(const std::string& text, std::int64_t nowMs, std::int64_t* timeMs,
                       std::string* error);

inline constexpr const char* kTimeForms =
    "RFC 3339 (2024-03-01T08:00:00Z, 2024-03-01T09:00:00+01:00), local 2024-03-01[ 09:00[:00]], "
    "or now, -30m, -2h, -7d";
