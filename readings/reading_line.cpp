#include "readings/reading_line.h"

#include "readings/reading_fields.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace {

std::string NoBlanks(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            c = '_';
        }
    }
    return out;
}

bool ReadDigits(const std::string& text, std::size_t at, std::size_t count, int* value) {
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

// A `name=value` pair of the line's tail; a value with a blank, quote or backslash, or an empty
// one, in double quotes with '"' and '\\' escaped, line ends as blanks.
std::string Pair(const char* name, const std::string& value) {
    std::string text = std::string(" ") + name + "=";
    if (!value.empty() && value.find_first_of(" \t\r\n\"\\") == std::string::npos) {
        return text + value;
    }
    text += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    return text + '"';
}

bool IsChannelKind(ReadingKind kind) {
    return kind == ReadingKind::Level || kind == ReadingKind::Activity;
}

} // namespace

std::string FormatUtcTime(std::int64_t timeMs) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(timeMs)};
    const sys_days day = floor<days>(time);
    // Exports write thousands of times of the same day: its date text is made once.
    thread_local sys_days cachedDay{};
    thread_local char datePart[16] = "";
    if (day != cachedDay || datePart[0] == '\0') {
        const year_month_day date{day};
        std::snprintf(datePart, sizeof datePart, "%04d-%02u-%02uT", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        cachedDay = day;
    }
    auto msOfDay = static_cast<unsigned>((time - day).count());
    char clock[13] = "00:00:00.000";
    const unsigned parts[] = {msOfDay / 3600000, msOfDay / 60000 % 60, msOfDay / 1000 % 60};
    for (int i = 0; i < 3; ++i) {
        clock[3 * i] = static_cast<char>('0' + parts[i] / 10);
        clock[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    msOfDay %= 1000;
    clock[9] = static_cast<char>('0' + msOfDay / 100);
    clock[10] = static_cast<char>('0' + msOfDay / 10 % 10);
    clock[11] = static_cast<char>('0' + msOfDay % 10);
    std::string text = datePart;
    text.append(clock, 12);
    text += 'Z';
    return text;
}

bool ParseUtcTime(const std::string& text, std::int64_t* timeMs) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!ReadDigits(text, 0, 4, &y) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !ReadDigits(text, 5, 2, &mo) || !ReadDigits(text, 8, 2, &d)) {
        return false;
    }
    std::size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        if (!ReadDigits(text, 11, 2, &h) || text.size() < 19 || text[13] != ':' ||
            text[16] != ':' || !ReadDigits(text, 14, 2, &mi) || !ReadDigits(text, 17, 2, &s)) {
            return false;
        }
        at = 19;
        if (at < text.size() && text[at] == '.') {
            if (!ReadDigits(text, 20, 3, &ms)) {
                return false;
            }
            at = 23;
        }
    }
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    }
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                              day(static_cast<unsigned>(d))};
    if (at != text.size() || !date.ok() || h > 23 || mi > 59 || s > 59) {
        return false;
    }
    const auto time = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
    *timeMs = time.time_since_epoch().count();
    return true;
}

std::string FormatReadingNumber(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FormatReadingValueField(const Reading& reading) {
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return "-";
    }
    if (!IsChannelKind(reading.kind)) {
        return FormatReadingValue(reading.kind, reading.values.front().value);
    }
    return NoBlanks(ReadingValuesText(reading));
}

std::string FormatReadingUnitField(const Reading& reading) {
    if (reading.values.empty() || reading.values.front().unit.empty()) {
        return "-";
    }
    return NoBlanks(reading.values.front().unit);
}

std::string FormatReadingLine(const Reading& reading) {
    return FormatUtcTime(reading.timeMs) + " " + NoBlanks(reading.sensorKey) + " " +
           ReadingKindName(reading.kind) + " " + FormatReadingValueField(reading) + " " +
           FormatReadingUnitField(reading) + " " + ReadingStatusName(reading.status) +
           Pair("description", reading.description) + Pair("cluster", reading.clusterId) +
           Pair("revision", std::to_string(reading.clusterRev)) + Pair("rom", reading.rom) +
           Pair("values", ReadingValuesText(reading)) + Pair("units", ReadingUnitsText(reading)) +
           Pair("roms", ReadingRomsText(reading)) +
           Pair("reason", reading.status == ReadingStatus::Failed ? reading.reason : "");
}

std::string FormatAlarmLine(const AlarmEvent& event) {
    return FormatUtcTime(event.timeMs) + ' ' + event.sensorKey + " alarm " +
           AlarmConditionName(event.condition) + (event.raised ? " raised " : " cleared ") +
           FormatReadingNumber(event.limit) + ' ' + FormatReadingNumber(event.value);
}
