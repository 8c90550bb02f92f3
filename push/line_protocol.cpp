/*
 * Turns stored readings into InfluxDB line protocol text and offers that encoder, with its header
 * and token word, as a PushFormat. A batch becomes one line per reading, built in the protocol's
 * order of measurement, tags, fields and time, with one escaping rule for names and tags and
 * another for quoted text.
 */
#include "push/line_protocol.h"

#include "readings/reading_line.h"

#include <cmath>

namespace {

// Measurements escape commas and spaces; tag keys and values and field keys also '='. A line
// feed cannot be written at all: it becomes a space.
std::string Escaped(const std::string& text, bool equalsToo) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            out += ' ';
            continue;
        }
        if (c == ',' || c == ' ' || (equalsToo && c == '=')) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string QuotedField(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// The protocol does not allow an empty tag value, so such a tag is left out.
void AddTag(std::string* line, const char* key, const std::string& value) {
    if (!value.empty()) {
        *line += std::string(",") + key + "=" + Escaped(value, true);
    }
}

} // namespace

std::string LineProtocolLine(const Reading& reading) {
    std::string line = Escaped(ReadingKindName(reading.kind), false);
    AddTag(&line, "sensor", reading.sensorKey);
    AddTag(&line, "tag", reading.clusterId);
    AddTag(&line, "rom", reading.rom);
    AddTag(&line, "description", reading.description);
    line += ' ';
    for (const ReadingValue& value : reading.values) {
        if (!std::isfinite(value.value)) {
            continue; // the protocol has no words for them
        }
        // Each value ends in a comma because status always follows. That also gives a reading
        // without finite values the one field a line must have.
        line += Escaped(value.name, true) + "=" + FormatReadingNumber(value.value) + ",";
    }
    line += "status=" + QuotedField(ReadingStatusName(reading.status));
    // Milliseconds to nanoseconds: 1700000000000 becomes 1700000000000000000.
    line += ' ' + std::to_string(reading.timeMs * 1000000LL);
    return line;
}

std::string LineProtocolBody(const std::vector<StoredReading>& readings, std::size_t* points) {
    std::string body;
    for (const StoredReading& stored : readings) {
        body += LineProtocolLine(stored.reading);
        body += '\n';
    }
    *points = readings.size();
    return body;
}

const PushFormat& InfluxFormat() {
    static const PushFormat format{
        .output = "influx",
        .title = "InfluxDB",
        .authScheme = "Token",
        .headers = {"Content-Type: text/plain; charset=utf-8"},
        .encode = LineProtocolBody,
    };
    return format;
}
