/*
 * Turns a reading into the text and JSON forms that the outputs share. Numbers pass through
 * FormatReadingValue, which rounds with ValueAtResolution to the places ValuePlaces gives and then
 * writes the shortest text, so a value reads the same in the joined text and in the JSON.
 * ReadingJson builds its object by appending to one string, with Key placing the commas between
 * the outer fields.
 */
#include "readings/reading_fields.h"

#include "core/utc_time.h"
#include "readings/json_text.h"

#include <charconv>
#include <cmath>

int ValuePlaces(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::Temperature:
        return 4;
    case ReadingKind::Velocity:
    case ReadingKind::Count:
        return 2;
    case ReadingKind::Level:
    case ReadingKind::Activity:
    case ReadingKind::OnList:
        return 0;
    }
    return 0;
}

double ValueAtResolution(ReadingKind kind, double value) {
    // Infinity and NaN pass through unrounded and become "null" when written.
    if (!std::isfinite(value)) {
        return value;
    }
    const double scale = std::pow(10.0, ValuePlaces(kind));
    // A velocity of 598.756 is scaled to 59875.6, rounded to 59876 and divided back to 598.76. A
    // temperature of -0.00001 rounds to negative zero, which the next line turns into plain 0.
    const double rounded = std::round(value * scale) / scale;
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
        // Each entry holds at least its '=', so the text is empty only before the first one.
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

void Key(std::string* json, const char* key) {
    // A size of 1 means only the opening brace is there, so the first field gets no comma. This
    // works for the outer object alone; the nested objects and the array in ReadingJson place
    // their own commas by index.
    if (json->size() > 1) {
        json->push_back(',');
    }
    AppendJsonString(json, key);
    json->push_back(':');
}

void TextField(std::string* json, const char* key, const std::string& text) {
    Key(json, key);
    AppendJsonString(json, text);
}

} // namespace

std::string ReadingJson(const Reading& reading) {
    // Decides the headline "value" and "unit" together: a failed reading or one without values
    // gets null and an empty unit, while both keys stay present.
    const bool valued = reading.status == ReadingStatus::Ok && !reading.values.empty();
    std::string json = "{";
    TextField(&json, "time", core::FormatUtcTime(reading.timeMs));
    Key(&json, "time_ms");
    json += std::to_string(reading.timeMs);
    TextField(&json, "sensor", reading.sensorKey);
    TextField(&json, "description", reading.description);
    TextField(&json, "cluster", reading.clusterId);
    Key(&json, "revision");
    json += std::to_string(reading.clusterRev);
    TextField(&json, "rom", reading.rom);
    TextField(&json, "kind", ReadingKindName(reading.kind));
    TextField(&json, "status", ReadingStatusName(reading.status));
    Key(&json, "value");
    json += valued ? FormatReadingValue(reading.kind, reading.values.front().value) : "null";
    TextField(&json, "unit", valued ? reading.values.front().unit : "");
    Key(&json, "values");
    json += '{';
    // Names serve as keys here and in "units", so a consumer can match a value to its unit by
    // name.
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        json += i == 0 ? "" : ",";
        AppendJsonString(&json, reading.values[i].name);
        json += ':';
        json += FormatReadingValue(reading.kind, reading.values[i].value);
    }
    json += '}';
    Key(&json, "units");
    json += '{';
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        json += i == 0 ? "" : ",";
        AppendJsonString(&json, reading.values[i].name);
        json += ':';
        AppendJsonString(&json, reading.values[i].unit);
    }
    json += '}';
    Key(&json, "roms");
    json += '[';
    for (std::size_t i = 0; i < reading.roms.size(); ++i) {
        json += i == 0 ? "" : ",";
        AppendJsonString(&json, reading.roms[i]);
    }
    json += ']';
    // The reason is written only for a failed reading; otherwise the field is there but empty.
    TextField(&json, "reason", reading.status == ReadingStatus::Failed ? reading.reason : "");
    json += '}';
    return json;
}
