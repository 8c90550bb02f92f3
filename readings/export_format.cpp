/*
 * Turns readings into CSV rows and JSON lines, and quotes text for either format. CsvRow and
 * JsonLine are thin wrappers, over AppendCsvRow and ReadingJson.
 */
#include "readings/export_format.h"

#include "readings/reading_fields.h"
#include "readings/reading_line.h"

#include <cstdio>

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    // A quote inside the text is doubled: a"b becomes "a""b".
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
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
        // control characters; the cast prevents that.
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

std::string CsvHeader() {
    return "time,sensor,description,cluster,revision,rom,kind,value,unit,status,reason,values,"
           "roms,units\r\n";
}

std::string CsvRow(const Reading& reading) {
    std::string row;
    AppendCsvRow(reading, &row);
    return row;
}

// Appends, so many rows can share one buffer. The order of the 14 fields must match CsvHeader.
void AppendCsvRow(const Reading& reading, std::string* out) {
    // Without a good value, the value and unit fields are written empty so that later columns keep
    // their place.
    const bool valued = reading.status == ReadingStatus::Ok && !reading.values.empty();
    auto field = [out](const std::string& text, bool last = false) {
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
    field(valued ? FormatReadingValue(reading.kind, reading.values.front().value) : std::string());
    field(valued ? reading.values.front().unit : std::string());
    field(ReadingStatusName(reading.status));
    field(reading.reason);
    field(ReadingValuesText(reading));
    field(ReadingRomsText(reading));
    field(ReadingUnitsText(reading), true);
}

std::string JsonLine(const Reading& reading) {
    return ReadingJson(reading) + "\n";
}
