// /metrics: the families, labels and escapes a small snapshot gives, checked line by line and by
// Prometheus's own checker (promtool, Debian's prometheus package); the names of units and of
// failure reasons.
#include "web/metrics_text.h"

#include "readings/metric_names.h"

#include "tests/support/child_process.h"
#include "tests/support/pass_feed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

constexpr const char* kPromtool = "/usr/bin/promtool";

// Readings made here differ in key, kind, values and time; cluster and rom are the same
// throughout, so the expected info lines share them. Status and reason stay as Reading sets them
// until Failed changes them.
Reading Make(const std::string& key, ReadingKind kind, std::vector<ReadingValue> values,
             std::int64_t timeMs) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.clusterId = "2A";
    reading.clusterDescription = "Plant room";
    reading.sensorKey = key;
    reading.description = key + " sensor";
    reading.rom = "5A0000000012AB28";
    reading.kind = kind;
    reading.values = std::move(values);
    return reading;
}

// Works on its own copy, so the good reading passed in stays usable. The values are cleared as
// well: a failed reading in these tests carries a reason and no number.
Reading Failed(Reading reading) {
    reading.values.clear();
    reading.status = ReadingStatus::Failed;
    reading.reason = "non-recoverable error in 'Read the temperature': Error, could not read "
                     "temperature";
    return reading;
}

// Two passes of a small network: an odd description, a sensor whose last reading failed, a
// two-channel level, units from tags (known ones and one no table knows), and a raised alarm.
WebSnapshotView
SmallNetworkView(const std::string& boilerName = "Boiler \"north\" \\ room\nline two") {
    // The default name holds a double quote, a backslash and a line break, the three characters
    // the Prometheus text format wants escaped in a label value.
    WebSnapshot snapshot;
    Reading boiler = Make("boiler", ReadingKind::Temperature, {{"temperature", 21.5, "°C"}}, 1000);
    boiler.description = boilerName;
    const Reading flue = Make("flue", ReadingKind::Temperature, {{"temperature", 80, "°C"}}, 1000);
    // Two values under one key: the channel number is split off the value's name, so channel0 is
    // expected as the label channel="0" of one family.
    const Reading doors =
        Make("doors", ReadingKind::Level, {{"channel0", 1, ""}, {"channel1", 0, ""}}, 1000);
    const Reading fan = Make("fan", ReadingKind::Velocity, {{"velocity", 1450, "rpm"}}, 1000);
    const Reading meter = Make("meter", ReadingKind::Count, {{"count", 12, "Revolutions"}}, 1000);
    const Reading water = Make("water", ReadingKind::Count, {{"count", 3.25, "m³"}}, 1000);
    const Reading flow = Make("flow", ReadingKind::Velocity, {{"velocity", 7.5, "l/min"}}, 1000);
    // 2 kWh are 2 × 3600000 J, so the test expects 7200000 under the joules name.
    const Reading heat = Make("heat", ReadingKind::Count, {{"count", 2, "kWh"}}, 1000);
    const Reading odd = Make("odd", ReadingKind::Velocity, {{"velocity", 1, "µg/m³"}}, 1000);
    for (const Reading& r : {boiler, flue, doors, fan, meter, water, flow, heat, odd}) {
        Feed(snapshot).Accept(r);
    }
    Feed(snapshot).PassEnded(1200); // 0.2 s from the first reading
    // Three failures follow, two of them with the same text, so the counters end at 2 for
    // read_error and 1 for key_press. They are stamped 1300 while the last good reading stays at
    // 1000 ms, which the metrics show as 1 s.
    Reading flueFailed = Failed(flue);
    flueFailed.timeMs = 1300;
    Feed(snapshot).Accept(flueFailed);
    flueFailed.reason = "key press in 'Read the temperature'";
    Feed(snapshot).Accept(flueFailed);
    flueFailed.reason = "non-recoverable error in 'Read the temperature': Error, could not read "
                        "temperature";
    Feed(snapshot).Accept(flueFailed);
    snapshot.AlarmChanged({.timeMs = 1300,
                           .sensorKey = "boiler",
                           .condition = AlarmCondition::High,
                           .raised = true,
                           .limit = 20,
                           .value = 21.5});
    // Counted from the end of the pass before, 4200 - 1200 = 3000 ms, not from the failed reading
    // at 1300, which would give 2.9 s. With the 0.2 s of the first pass the histogram's sum is
    // 3.2.
    Feed(snapshot).PassEnded(4200); // 3 s
    return snapshot.View();
}

// Wants the line whole: a search for "tressel_passes_total 2" must not be content with
// "tressel_passes_total 20". The very first line of a text has no line break before it, so the
// caller puts one there.
bool Has(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(MetricsText, FamiliesLabelsAndCounters) {
    // The numbers all differ, so two fields swapped in the output cannot go unnoticed.
    ProgramGauges gauges{.history = true,
                         .historyWriteErrors = 2,
                         .historyHeldReadings = 7,
                         .historyLostReadings = 3,
                         .mqtt = true,
                         .mqttQueued = 5,
                         .mqttDropped = 1};
    const std::string text = "\n" + MetricsText(SmallNetworkView(), gauges, "1.00");
    // Buckets are cumulative: the passes of 0.2 s and 3 s leave le="0.1" at 0, le="0.25" and
    // le="2.5" at 1, and le="5" and +Inf at 2. The raw strings show escapes as they stand in the
    // output, so \n there is a backslash and an n.
    const std::string lines[] = {
        "# TYPE tressel_temperature_celsius gauge",
        R"(tressel_temperature_celsius{sensor="boiler"} 21.5)",
        R"(tressel_sensor_info{sensor="boiler",description="Boiler \"north\" \\ room\nline two",tag="Plant room",tag_id="2A",rom="5A0000000012AB28",kind="temperature"} 1)",
        R"(tressel_sensor_info{sensor="doors",description="doors sensor",tag="Plant room",tag_id="2A",rom="5A0000000012AB28",kind="level"} 1)",
        R"(tressel_level{sensor="doors",channel="0"} 1)",
        R"(tressel_level{sensor="doors",channel="1"} 0)",
        "# TYPE tressel_velocity_revolutions_per_minute gauge",
        R"(tressel_velocity_revolutions_per_minute{sensor="fan"} 1450)",
        R"(tressel_velocity_liters_per_minute{sensor="flow"} 7.5)",
        R"(tressel_velocity_u00b5g_per_mu00b3{sensor="odd"} 1)",
        // Counts only grow: counters, and in base units.
        "# TYPE tressel_count_revolutions_total counter",
        R"(tressel_count_revolutions_total{sensor="meter"} 12)",
        "# TYPE tressel_count_cubic_meters_total counter",
        R"(tressel_count_cubic_meters_total{sensor="water"} 3.25)",
        R"(tressel_count_joules_total{sensor="heat"} 7200000)",
        R"(tressel_reading_ok{sensor="flue"} 0)",
        R"(tressel_last_good_reading_timestamp_seconds{sensor="flue"} 1)",
        "# TYPE tressel_failed_readings_total counter",
        R"(tressel_failed_readings_total{sensor="flue",reason="key_press"} 1)",
        R"(tressel_failed_readings_total{sensor="flue",reason="read_error"} 2)",
        R"(tressel_alarm_active{sensor="boiler",condition="high"} 1)",
        "# TYPE tressel_pass_duration_seconds histogram",
        R"(tressel_pass_duration_seconds_bucket{le="0.1"} 0)",
        R"(tressel_pass_duration_seconds_bucket{le="0.25"} 1)",
        R"(tressel_pass_duration_seconds_bucket{le="2.5"} 1)",
        R"(tressel_pass_duration_seconds_bucket{le="5"} 2)",
        R"(tressel_pass_duration_seconds_bucket{le="+Inf"} 2)",
        "tressel_pass_duration_seconds_sum 3.2",
        "tressel_pass_duration_seconds_count 2",
        "tressel_passes_total 2",
        "tressel_history_write_errors_total 2",
        "tressel_history_held_readings 7",
        "tressel_history_lost_readings_total 3",
        "tressel_mqtt_queued_messages 5",
        "tressel_mqtt_dropped_messages_total 1",
        R"(tressel_build_info{version="1.00"} 1)",
    };
    for (const std::string& line : lines) {
        EXPECT_TRUE(Has(text, line)) << "missing: " << line << "\nin:" << text;
    }
    // A failed last reading has no value to show: its series goes rather than stand still.
    EXPECT_EQ(text.find("tressel_temperature_celsius{sensor=\"flue\""), std::string::npos);
    // Only the readings' failures are counted per sensor; a sensor without any has no series.
    EXPECT_EQ(text.find("tressel_failed_readings_total{sensor=\"boiler\""), std::string::npos);
    // A label called like one Prometheus gives every target would be overwritten by it.
    EXPECT_EQ(text.find("cluster="), std::string::npos);

    // Gauges left at their defaults stand for a program without history and MQTT: the families
    // must be gone altogether, since a 0 would read as an output that runs without trouble.
    const std::string off = MetricsText(SmallNetworkView(), ProgramGauges{}, "1.00");
    EXPECT_EQ(off.find("tressel_history_"), std::string::npos);
    EXPECT_EQ(off.find("tressel_mqtt_"), std::string::npos);
}

// Renaming a sensor in its tag changes its info series and nothing else, so its history in
// Prometheus goes on in the same series.
TEST(MetricsText, ARenamedSensorKeepsItsSeries) {
    const auto linesOf = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    };
    const auto before = linesOf(MetricsText(SmallNetworkView("Boiler"), ProgramGauges{}, "1"));
    const auto after = linesOf(MetricsText(SmallNetworkView("Boiler flow"), ProgramGauges{}, "1"));
    // Must hold before the loop, which compares by position and would read past the end of a
    // shorter `after`.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            changed.push_back(after[i]);
        }
    }
    // The one changed line is the info series; a description used as a label anywhere else would
    // show here as a second one.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(
        changed[0].rfind("tressel_sensor_info{sensor=\"boiler\",description=\"Boiler flow\"", 0),
        0u)
        << changed[0];
}

TEST(MetricsText, PromtoolFindsNothingToComplainAbout) {
    if (!std::filesystem::exists(kPromtool)) {
        GTEST_SKIP() << kPromtool << " is missing: install Debian's prometheus package";
    }
    ScratchFolder folder;
    const std::string path = folder.Write(
        "metrics.txt", MetricsText(SmallNetworkView(), ProgramGauges{.mqtt = true}, "1.00"));
    // The shell is there for the redirection, as promtool reads the metrics from standard input.
    // The argument after the script becomes $0, so the path is $1, and the quotes keep a path with
    // spaces in one piece.
    const Finished check =
        RunChild("/bin/sh", {"-c", std::string(kPromtool) + " check metrics < \"$1\"", "sh", path});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // Stricter than the status: a remark promtool prints while it still succeeds fails the test
    // too.
    EXPECT_EQ(check.out + check.err, "");
}

TEST(MetricNames, UnitsAsBaseUnitsOrSanitisedNameParts) {
    struct Case {
        const char* unit;
        const char* part;
        double value; // of 1.5 in the unit
    };
    // Values are 1.5 of the unit in the base unit: 1.5 kWh × 3600000 = 5400000 J, 1.5 min = 90 s.
    // °F shows that a factor alone will not do, as (1.5 - 32) × 5 / 9 also needs an offset. In a
    // unit without a row, a character outside ASCII is spelt by its code point, ² as u00b2. The
    // last unit is written as two literals because \xFFa in one would be read as a single, longer
    // escape.
    const Case cases[] = {
        {"°C", "celsius", 1.5},
        {"m³", "cubic_meters", 1.5},
        {" m³ ", "cubic_meters", 1.5},
        {"l/min", "liters_per_minute", 1.5},
        {"rpm", "revolutions_per_minute", 1.5},
        {"kWh", "joules", 5400000},
        {"mm", "meters", 0.0015},
        {"min", "seconds", 90},
        {"°F", "celsius", (1.5 - 32) * 5 / 9},
        {"%", "percent", 1.5},
        {"", "", 1.5},
        // No row: the text made a name, its symbols spelt out so that none reads as another unit.
        {"Revolutions", "revolutions", 1.5},
        {"gal/min", "gal_per_min", 1.5},
        {" x  y ", "x_y", 1.5},
        {"2x", "2x", 1.5},
        {"m²", "mu00b2", 1.5},
        {"m/h", "mperh", 1.5},
        {"µg/m³", "u00b5g_per_mu00b3", 1.5},
        {"#", "", 1.5},
        {"\xFF"
         "a",
         "u00ffa", 1.5}, // a byte that is no UTF-8 is spelt as itself
    };
    for (const Case& c : cases) {
        const MetricUnit unit = MetricUnitOf(c.unit);
        EXPECT_EQ(unit.namePart, c.part) << c.unit;
        // Equal up to a few units in the last place, so the order of the arithmetic in Base may
        // differ from the table's.
        EXPECT_DOUBLE_EQ(unit.Base(1.5), c.value) << c.unit;
    }
}

// Each known text is written once, and each name part is one promtool takes for a base unit.
TEST(MetricNames, EveryUnitRowIsDistinctAndPassesPromtool) {
    std::set<std::string> texts;
    std::string exposition;
    for (const MetricUnitRow& row : MetricUnits()) {
        EXPECT_TRUE(texts.insert(row.text).second) << row.text;
        // Looks the row up by its own text, so a row that MetricUnitOf cannot reach shows up when
        // its name part differs from the one found.
        EXPECT_EQ(MetricUnitOf(row.text).namePart, row.namePart);
        const std::string name = std::string("tressel_velocity_") + row.namePart;
        // Texts may share a name part, and a family may be declared only once in an exposition.
        // The space after the name keeps a longer name with the same beginning from counting as
        // this one.
        if (exposition.find("# TYPE " + name + " ") == std::string::npos) {
            exposition += "# HELP " + name + " x\n# TYPE " + name + " gauge\n" + name + " 1\n";
        }
    }
    // The skip stands after the loop, so the checks that need no promtool run on machines without
    // it.
    if (!std::filesystem::exists(kPromtool)) {
        GTEST_SKIP() << kPromtool << " is missing: install Debian's prometheus package";
    }
    ScratchFolder folder;
    const std::string path = folder.Write("units.txt", exposition);
    const Finished check =
        RunChild("/bin/sh", {"-c", std::string(kPromtool) + " check metrics < \"$1\"", "sh", path});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(MetricNames, FailureReasonsAsWords) {
    // The words become label values, so a text that names a device must not bring a series of its
    // own: the id in the first text leaves no trace in no_presence. Two different read texts share
    // read_error, and unknown or empty ones fall to "other".
    const std::pair<const char*, const char*> cases[] = {
        {"non-recoverable error in 'Select and verify device': 28AB120000005A00 Error, could not "
         "find device",
         "no_presence"},
        {"non-recoverable error in 'Read the temperature': Error, could not read temperature",
         "read_error"},
        {"non-recoverable error in 'Read a counter': Error, reading counter value", "read_error"},
        {"non-recoverable error in 'Setup': Tressel shorted", "shorted"},
        {"non-recoverable error in 'Acquire': Tressel Net in use by other process",
         "bus_unavailable"},
        {"key press in 'Read the temperature'", "key_press"},
        {"all required MIB variables not present", "missing_variables"},
        {"power-on value (the device lost its supply or did not convert)", "power_on_value"},
        {"conversion not finished", "conversion_not_finished"},
        {"aborted", "other"},
        {"", "other"},
    };
    for (const auto& [reason, word] : cases) {
        EXPECT_STREQ(FailureReasonWord(reason), word) << reason;
    }
}

} // namespace
