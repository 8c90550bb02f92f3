/*
 * Builds the text lines for readings and alarms. A reading's line starts with six positional
 * fields, in which blanks of free text are replaced and a missing value or unit is "-", and goes
 * on with name=value pairs that Pair quotes when needed. Values are rounded to their kind's places
 * by the shared field functions, while an alarm's limit and value go through FormatReadingNumber,
 * which does not round.
 */
#include "readings/reading_line.h"

#include "readings/reading_fields.h"
#include "readings/reading_kinds.h"

#include <charconv>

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

// A `name=value` pair of the line's tail; a value with a blank, quote or backslash, or an empty
// one, in double quotes with '"' and '\\' escaped, line ends as blanks.
std::string Pair(const char* name, const std::string& value) {
    std::string text = std::string(" ") + name + "=";
    // A plain value goes out bare; an empty one takes the quoted path, so a reading without a
    // failure ends in reason="".
    if (!value.empty() && value.find_first_of(" \t\r\n\"\\") == std::string::npos) {
        return text + value;
    }
    text += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        // A line end inside a value becomes a blank, so a reason of several lines cannot split the
        // record.
        text += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    return text + '"';
}

bool IsChannelKind(ReadingKind kind) {
    return ReadingKindOf(kind).perChannel;
}

} // namespace

std::string FormatReadingNumber(double value) {
    // The shortest form of a double needs at most 24 characters, so the error code is not read.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FormatReadingValueField(const Reading& reading) {
    // front() on an empty vector is undefined, so the empty case must leave here.
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return "-";
    }
    if (!IsChannelKind(reading.kind)) {
        return FormatReadingValue(reading.kind, reading.values.front().value);
    }
    return NoBlanks(ReadingValuesText(reading));
}

std::string FormatReadingUnitField(const Reading& reading) {
    // The status is not tested: a failed reading that still has values shows its unit beside the
    // "-" value.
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
