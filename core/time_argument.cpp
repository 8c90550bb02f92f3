/*
 * Turns a time argument into milliseconds since 1970 by trying the relative forms first and then
 * the absolute ones. Both parsers write the result only once the whole text has been accepted, so
 * a refusal leaves the caller's value as it was. Absolute moves one position through the text,
 * past the date, the time and the offset, and refuses the text unless that position ends exactly
 * at its end.
 */
#include "core/time_argument.h"

#include <chrono>
#include <ctime>

namespace {

// `count` decimal digits at `at`; false when there are not that many.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int* value) {
    // Callers may pass a position near or past the end; this test keeps the loop inside the text.
    if (at + count > text.size()) {
        return false;
    }
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

bool Relative(const std::string& text, std::int64_t nowMs, std::int64_t* timeMs) {
    if (text == "now") {
        *timeMs = nowMs;
        return true;
    }
    // Twelve characters leave at most ten digits between the sign and the unit. Even 9999999999
    // days is about 8.6e17 ms, which a 64-bit integer holds.
    if (text.size() < 3 || text[0] != '-' || text.size() > 12) {
        return false;
    }
    std::int64_t unitMs = 0;
    switch (text.back()) {
    case 's':
        unitMs = 1000;
        break;
    case 'm':
        unitMs = 60 * 1000;
        break;
    case 'h':
        unitMs = 3600 * 1000;
        break;
    case 'd':
        unitMs = 24LL * 3600 * 1000;
        break;
    default:
        return false;
    }
    std::int64_t count = 0;
    // Starts after the '-' and stops before the unit letter. "-30m" gives a count of 30, so 30 *
    // 60000 = 1800000 ms are taken from nowMs.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        count = count * 10 + (text[i] - '0');
    }
    *timeMs = nowMs - count * unitMs;
    return true;
}

bool Absolute(const std::string& text, std::int64_t* timeMs) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The order matters: the length is tested before text[4] and text[7] are read.
    if (!Digits(text, 0, 4, &y) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !Digits(text, 5, 2, &mo) || !Digits(text, 8, 2, &d)) {
        return false;
    }
    std::size_t at = 10;
    bool timed = false;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        // Likewise, at least 16 characters are made sure of before the ':' at 13 is read.
        if (!Digits(text, 11, 2, &h) || text.size() < 16 || text[13] != ':' ||
            !Digits(text, 14, 2, &mi)) {
            return false;
        }
        at = 16;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, 17, 2, &s)) {
                return false;
            }
            at = 19;
            if (at < text.size() && text[at] == '.') {
                std::size_t end = at + 1;
                // The first digit counts hundreds of milliseconds: ".25" gives 200 + 50 = 250.
                // After three digits the scale is 0, so further digits are accepted but add
                // nothing, which cuts the fraction off rather than rounding it.
                int scale = 100;
                while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                    ms += (text[end] - '0') * scale;
                    scale /= 10;
                    ++end;
                }
                // A '.' needs at least one digit after it.
                if (end == at + 1) {
                    return false;
                }
                at = end;
            }
        }
        timed = true;
    }
    // An offset: Z, or +HH:MM / -HH:MM; none means the local time.
    bool offset = false;
    int offsetMinutes = 0;
    if (timed && at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        offset = true;
        ++at;
    } else if (timed && at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh = 0, om = 0;
        if (!Digits(text, at + 1, 2, &oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, &om) || oh > 23 || om > 59) {
            return false;
        }
        // Minutes that the written time is ahead of UTC: "+01:00" gives 60 and "-05:30" gives
        // -330.
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
        offset = true;
        at += 6;
    }
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                              day(static_cast<unsigned>(d))};
    // Only the digit count of these fields has been checked so far. date.ok() refuses days the
    // calendar lacks, such as 2024-02-30, and a position short of the end means trailing text.
    if (at != text.size() || !date.ok() || h > 23 || mi > 59 || s > 59) {
        return false;
    }
    if (offset) {
        // The fields are first taken as if they were UTC, then the offset is subtracted: 09:00 at
        // +01:00 becomes 08:00 UTC.
        const auto utc = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
        *timeMs = (utc.time_since_epoch().count() - offsetMinutes * 60LL) * 1000 + ms;
        return true;
    }
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is 124 and 2.
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    local.tm_isdst = -1; // whatever the zone's rule says for that day
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) {
        return false;
    }
    *timeMs = static_cast<std::int64_t>(seconds) * 1000 + ms;
    return true;
}

} // namespace

bool ParseTimeArgument(const std::string& text, std::int64_t nowMs, std::int64_t* timeMs,
                       std::string* error) {
    if (Relative(text, nowMs, timeMs) || Absolute(text, timeMs)) {
        return true;
    }
    *error = "'" + text + "' is no time; use " + kTimeForms;
    return false;
}
