#include "tools/tressel-history/export_format.h"

#include "readings/reading_line.h"

#include <cstdio>

namespace {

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
           "roms\r\n";
}

std::string CsvRow(const Reading& reading) {
    const bool valued = reading.status == ReadingStatus::Ok && !reading.values.empty();
    const std::string fields[] = {
        FormatUtcTime(reading.timeMs),
        reading.sensorKey,
        reading.description,
        reading.clusterId,
        std::to_string(reading.clusterRev),
        reading.rom,
        ReadingKindName(reading.kind),
        valued ? FormatReadingNumber(reading.values.front().value) : "",
        valued ? reading.values.front().unit : "",
        ReadingStatusName(reading.status),
        reading.reason,
        ValuesText(reading),
        RomsText(reading),
    };
    std::string row;
    bool first = true;
    for (const std::string& field : fields) {
        row += (first ? "" : ",") + CsvField(field);
        first = false;
    }
    return row + "\r\n";
}

std::string JsonLine(const Reading& reading) {
    std::string values = "[";
    for (const ReadingValue& value : reading.values) {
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
