/*
 * Turns readings into text for export, as CSV rows or as JSON lines. Both forms share the number,
 * time and name formatters, and differ in quoting and in how they lay out a reading with several
 * values. The CSV form gives the first value its own columns and also joins all of them into one
 * field, while the JSON form keeps them as an array.
 */
#include "tools/tressel-history/export_format.h"

#include "readings/reading_line.h"

#include <cstdio>

namespace {

// Joins the values as name=number unit with semicolons between them, e.g. "a=1 C;b=2", where b has
// no unit.
std::string ValuesText(const Reading& reading) {
    std::string text;
    for (const ReadingValue& value : reading.values) {
        if (!text.empty()) {
            text += ';';
        }
        text += value.name + "=" + FormatReadingNumber(value.value);
        if (!value.unit.empty()) {
            text += " " + value.unit;
        }
    }
    return text;
}

std::string RomsText(const Reading& reading) {
    std::string text;
    for (const std::string& rom : reading.roms) {
        text += (text.empty() ? "" : " ") + rom;
    }
    return text;
}

} // namespace

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters below. As unsigned they are copied unchanged, which keeps UTF-8 text whole.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The column order here must match the order of the field calls in AppendCsvRow, 13 in both.
std::string CsvHeader() {
    return "time,sensor,description,cluster,revision,rom,kind,value,unit,status,reason,values,"
           "roms\r\n";
}

std::string CsvRow(const Reading& reading) {
    std::string row;
    AppendCsvRow(reading, &row);
    return row;
}

// Appends to the caller's string, so an export of many rows can reuse one buffer.
void AppendCsvRow(const Reading& reading, std::string* out) {
    // Guards the front() calls below: value and unit stay empty for a failed reading or one
    // without values.
    const bool valued = reading.status == ReadingStatus::Ok && !reading.values.empty();
    auto field = [out](const std::string& text, bool last = false) {
        // The same test as in CsvField, made here so that plain text is appended without a
        // temporary copy.
        if (text.find_first_of(",\"\r\n") == std::string::npos) {
            *out += text;
        } else {
            *out += CsvField(text);
        }
        *out += last ? "\r\n" : ",";
    };
    field(FormatUtcTime(reading.timeMs));
    field(reading.sensorKey);
    field(reading.description);
    field(reading.clusterId);
    field(std::to_string(reading.clusterRev));
    field(reading.rom);
    field(ReadingKindName(reading.kind));
    field(valued ? FormatReadingNumber(reading.values.front().value) : std::string());
    field(valued ? reading.values.front().unit : std::string());
    field(ReadingStatusName(reading.status));
    field(reading.reason);
    field(ValuesText(reading));
    field(RomsText(reading), true);
}

std::string JsonLine(const Reading& reading) {
    std::string values = "[";
    for (const ReadingValue& value : reading.values) {
        // The string starts as "[", so a size above 1 means an element is already there and a
        // comma is due.
        values += (values.size() > 1 ? "," : "") + std::string("{\"name\":") +
                  JsonString(value.name) + ",\"value\":" + FormatReadingNumber(value.value) +
                  ",\"unit\":" + JsonString(value.unit) + "}";
    }
    values += "]";
    std::string roms = "[";
    for (const std::string& rom : reading.roms) {
        roms += (roms.size() > 1 ? "," : "") + JsonString(rom);
    }
    roms += "]";
    return "{\"time\":" + JsonString(FormatUtcTime(reading.timeMs)) +
           ",\"time_ms\":" + std::to_string(reading.timeMs) +
           ",\"sensor\":" + JsonString(reading.sensorKey) +
           ",\"description\":" + JsonString(reading.description) +
           ",\"cluster\":" + JsonString(reading.clusterId) +
           ",\"revision\":" + std::to_string(reading.clusterRev) +
           ",\"rom\":" + JsonString(reading.rom) +
           ",\"kind\":" + JsonString(ReadingKindName(reading.kind)) +
           ",\"status\":" + JsonString(ReadingStatusName(reading.status)) +
           ",\"reason\":" + JsonString(reading.reason) + ",\"values\":" + values +
           ",\"roms\":" + roms + "}\n";
}
