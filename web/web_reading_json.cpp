/*
 * Extends the shared JSON of a reading with the two texts the web page shows: its value with the
 * unit, and its tag.
 */
#include "web/web_reading_json.h"

#include "readings/json_text.h"
#include "readings/reading_fields.h"
#include "readings/reading_line.h"

std::string ReadingValueText(const Reading& reading) {
    std::string text = FormatReadingValueField(reading);
    const bool valued = reading.status == ReadingStatus::Ok && !reading.values.empty();
    // The unit is added only to a good reading that has a value, so the text of a failed one
    // stands alone.
    if (valued && !reading.values.front().unit.empty()) {
        text += ' ' + reading.values.front().unit;
    }
    return text;
}

std::string WebReadingJson(const Reading& reading) {
    std::string json = ReadingJson(reading);
    // This relies on ReadingJson ending in the brace itself, with no line feed after it.
    json.pop_back(); // the closing brace: the page's fields follow the schema's
    json += ",\"value_text\":";
    AppendJsonString(&json, ReadingValueText(reading));
    json += ",\"tag\":";
    AppendJsonString(&json, reading.clusterDescription);
    json += '}';
    return json;
}
