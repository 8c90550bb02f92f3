#include "readings/reading_line.h"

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

bool IsChannelKind(ReadingKind kind) {
    return kind == ReadingKind::Level || kind == ReadingKind::Activity;
}

} // namespace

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
        return FormatReadingNumber(reading.values.front().value);
    }
    std::string field;
    for (const ReadingValue& value : reading.values) {
        if (!field.empty()) {
            field += ',';
        }
        field += NoBlanks(value.name) + "=" + FormatReadingNumber(value.value);
    }
    return field;
}

std::string FormatReadingUnitField(const Reading& reading) {
    if (reading.values.empty() || reading.values.front().unit.empty()) {
        return "-";
    }
    return NoBlanks(reading.values.front().unit);
}

std::string FormatReadingLine(const Reading& reading) {
    std::string line = FormatUtcTime(reading.timeMs) + " " + NoBlanks(reading.sensorKey) + " " +
                       ReadingKindName(reading.kind) + " " + FormatReadingValueField(reading) +
                       " " + FormatReadingUnitField(reading) + " " +
                       ReadingStatusName(reading.status);
    if (reading.status == ReadingStatus::Failed && !reading.reason.empty()) {
        std::string reason = reading.reason;
        for (char& c : reason) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        line += " " + reason;
    }
    return line;
}

std::string FormatAlarmLine(const AlarmEvent& event) {
    return FormatUtcTime(event.timeMs) + ' ' + event.sensorKey + " alarm " +
           AlarmConditionName(event.condition) + (event.raised ? " raised " : " cleared ") +
           FormatReadingNumber(event.limit) + ' ' + FormatReadingNumber(event.value);
}
