/*
 * Turns a reading into the text and JSON that the outputs share. Measured values pass through
 * ValueAtResolution, which takes the decimal places from the kind table, so text and JSON show the
 * same digits. The text functions join names with values or units, while AppendReadingJson adds
 * one object to a buffer that may already hold others; ReadingJson wraps it for a single reading.
 */
#include "readings/reading_fields.h"

#include "core/utc_time.h"
#include "readings/json_text.h"
#include "readings/reading_kinds.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

int ValuePlaces(ReadingKind kind) {
    return ReadingKindOf(kind).places;
}

double ValueAtResolution(ReadingKind kind, double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    // The powers a kind's places take, exact, so rounding a day of readings calls no pow().
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000};
    static_assert(std::size(kScales) == kMostValuePlaces + 1);
    // The index needs no check: the kind table's static_assert holds places within 0 to
    // kMostValuePlaces, and the assertion above gives kScales an entry for each.
    const double scale = kScales[ValuePlaces(kind)];
    // With 2 places, 3.14159 becomes 314.159, then 314, then 3.14; std::round sends halves away
    // from zero.
    const double rounded = std::round(value * scale) / scale;
    // At 2 places -0.001 scales to -0.1 and rounds to negative zero, which compares equal to 0 and
    // so is replaced.
    return rounded == 0 ? 0.0 : rounded; // never "-0"
}

std::string FormatReadingValue(ReadingKind kind, double value) {
    std::string text;
    AppendJsonNumber(&text, ValueAtResolution(kind, value));
    return text;
}

std::string ReadingValuesText(const Reading& reading) {
    std::string text;
    for (const ReadingValue& value : reading.values) {
        text += (text.empty() ? "" : ",") + value.name + "=" +
                FormatReadingValue(reading.kind, value.value);
    }
    return text;
}

std::string ReadingUnitsText(const Reading& reading) {
    std::string text;
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        text += (i == 0 ? "" : ",") + reading.values[i].name + "=" + reading.values[i].unit;
    }
    return text;
}

std::string ReadingRomsText(const Reading& reading) {
    std::string text;
    for (const std::string& rom : reading.roms) {
        text += (text.empty() ? "" : ",") + rom;
    }
    return text;
}

namespace {

// `json` is the object being written, which starts at `start` in the buffer.
void Key(std::string* json, std::size_t start, std::string_view key) {
    // When only the opening brace has been written, this is the first key and takes no comma.
    // Measuring from `start` keeps that right in a shared buffer: with "[" before the object,
    // start is 1 and the size after the brace is 2.
    if (json->size() > start + 1) {
        json->push_back(',');
    }
    // The keys are plain ASCII names: nothing in them to escape.
    json->push_back('"');
    json->append(key);
    json->append("\":");
}

void TextField(std::string* json, std::size_t start, std::string_view key, std::string_view text) {
    Key(json, start, key);
    AppendJsonString(json, text);
}

void AppendInteger(std::string* json, long long value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code is not read.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    json->append(text, result.ptr);
}

void AppendValue(std::string* json, ReadingKind kind, double value) {
    AppendJsonNumber(json, ValueAtResolution(kind, value));
}

} // namespace

std::string ReadingJson(const Reading& reading) {
    std::string json;
    AppendReadingJson(reading, &json);
    return json;
}

void AppendReadingJson(const Reading& reading, std::string* out) {
    // Guards both uses of front() below: `value` and `unit` come from the first value of an Ok
    // reading, and otherwise become null and an empty text. The `values` and `units` objects
    // follow reading.values whatever the status.
    const bool valued = reading.status == ReadingStatus::Ok && !reading.values.empty();
    std::string& json = *out;
    // An offset, not a pointer, since appending may move the buffer.
    const std::size_t start = json.size();
    json += '{';
    TextField(&json, start, "time", core::FormatUtcTime(reading.timeMs));
    Key(&json, start, "time_ms");
    AppendInteger(&json, reading.timeMs);
    TextField(&json, start, "sensor", reading.sensorKey);
    TextField(&json, start, "description", reading.description);
    TextField(&json, start, "cluster", reading.clusterId);
    Key(&json, start, "revision");
    AppendInteger(&json, reading.clusterRev);
    TextField(&json, start, "rom", reading.rom);
    TextField(&json, start, "kind", ReadingKindName(reading.kind));
    TextField(&json, start, "status", ReadingStatusName(reading.status));
    Key(&json, start, "value");
    if (valued) {
        AppendValue(&json, reading.kind, reading.values.front().value);
    } else {
        json += "null";
    }
    TextField(&json, start, "unit", valued ? std::string_view(reading.values.front().unit) : "");
    Key(&json, start, "values");
    json += '{';
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        AppendJsonString(&json, reading.values[i].name);
        json += ':';
        AppendValue(&json, reading.kind, reading.values[i].value);
    }
    json += '}';
    Key(&json, start, "units");
    json += '{';
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        AppendJsonString(&json, reading.values[i].name);
        json += ':';
        AppendJsonString(&json, reading.values[i].unit);
    }
    json += '}';
    Key(&json, start, "roms");
    json += '[';
    for (std::size_t i = 0; i < reading.roms.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        AppendJsonString(&json, reading.roms[i]);
    }
    json += ']';
    TextField(&json, start, "reason",
              reading.status == ReadingStatus::Failed ? std::string_view(reading.reason) : "");
    json += '}';
}
