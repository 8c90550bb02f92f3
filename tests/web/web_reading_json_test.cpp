// The value text the web view gives beside a reading's numbers, which the page shows as it is:
// each kind's number form as every other output writes it, with the headline's unit.
#include "web/web_reading_json.h"

#include <gtest/gtest.h>

namespace {

// Readings are built by hand, then passed to ReadingValueText for the text alone or to
// WebReadingJson for the whole object. Of sets just the kind and the values, so a test that needs
// a status, reason, sensor key or description assigns it afterwards. The comparisons are on exact
// text, so a change in rounding, spacing or escaping breaks them.
Reading Of(ReadingKind kind, std::vector<ReadingValue> values) {
    Reading reading;
    reading.kind = kind;
    reading.values = std::move(values);
    return reading;
}

TEST(WebReadingJson, TheValueTextIsEachKindsNumberForm) {
    struct Case {
        const char* what;
        Reading reading;
        const char* text;
    };
    // With no values to print, a failed reading gives a bare dash, and its reason stays out of the
    // text.
    Reading failed = Of(ReadingKind::Temperature, {});
    failed.status = ReadingStatus::Failed;
    failed.reason = "no answer";
    // Temperatures keep their sixteenths, as in 9.0625, while velocities and counts round to two
    // places and then drop trailing zeros: 598.8049 becomes 598.80, then 598.8. An empty unit must
    // leave no space after the number.
    const Case cases[] = {
        {"a sixteenth of a degree", Of(ReadingKind::Temperature, {{"temperature", 9.0625, "°C"}}),
         "9.0625 °C"},
        {"no trailing zero", Of(ReadingKind::Temperature, {{"temperature", 8.5, "°C"}}), "8.5 °C"},
        {"whole degrees", Of(ReadingKind::Temperature, {{"temperature", 21, "°C"}}), "21 °C"},
        {"below zero", Of(ReadingKind::Temperature, {{"temperature", -18.25, "°C"}}), "-18.25 °C"},
        {"a velocity to 2 places", Of(ReadingKind::Velocity, {{"velocity", 581.4, "rpm"}}),
         "581.4 rpm"},
        {"a velocity measured finer", Of(ReadingKind::Velocity, {{"velocity", 598.8049, "rpm"}}),
         "598.8 rpm"},
        {"a count", Of(ReadingKind::Count, {{"count", 290, "revolutions"}}), "290 revolutions"},
        {"a count without a unit", Of(ReadingKind::Count, {{"count", 12.345, ""}}), "12.35"},
        {"level channels", Of(ReadingKind::Level, {{"channel0", 1, ""}, {"channel1", 0, ""}}),
         "channel0=1,channel1=0"},
        {"the on-list", Of(ReadingKind::OnList, {{"answering", 3, ""}}), "3"},
        {"a failed reading", failed, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadingValueText(c.reading), c.text) << c.what;
    }
}

TEST(WebReadingJson, ThePagesFieldsFollowTheSchemasObject) {
    Reading reading = Of(ReadingKind::Velocity, {{"velocity", 581.4, "rpm"}});
    reading.sensorKey = "2A-5A0000000012AB28-velocity-p1";
    reading.clusterDescription = "Pump \"east\" room";
    const std::string json = WebReadingJson(reading);
    const std::string tail = ",\"value_text\":\"581.4 rpm\",\"tag\":\"Pump \\\"east\\\" room\"}";
    // Sizes are unsigned, so with a shorter json the subtraction below would wrap round and substr
    // would throw.
    ASSERT_GE(json.size(), tail.size());
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail) << json;
    EXPECT_EQ(json.rfind("{\"time\":", 0), 0u) << json;
    EXPECT_NE(json.find("\"value\":581.4,\"unit\":\"rpm\""), std::string::npos) << json;
}

} // namespace
