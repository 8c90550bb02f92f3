// /metrics: the families, labels and escapes a small snapshot gives, checked line by line and by
// Prometheus's own checker (promtool, Debian's prometheus package).
#include "web/metrics_text.h"

#include "tests/support/child_process.h"
#include "tests/support/pass_feed.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kPromtool = "/usr/bin/promtool";

Reading Make(const std::string& key, ReadingKind kind, std::vector<ReadingValue> values,
             std::int64_t timeMs) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.clusterId = "2A";
    reading.sensorKey = key;
    reading.description = key + " sensor";
    reading.rom = "5A0000000012AB28";
    reading.kind = kind;
    reading.values = std::move(values);
    return reading;
}

Reading Failed(Reading reading) {
    reading.values.clear();
    reading.status = ReadingStatus::Failed;
    reading.reason = "no answer";
    return reading;
}

// Two passes of a small network: an odd description, a sensor whose last reading failed, a
// two-channel level, units from tags, and a raised alarm.
WebSnapshotView SmallNetworkView() {
    WebSnapshot snapshot;
    Reading boiler = Make("boiler", ReadingKind::Temperature, {{"temperature", 21.5, "°C"}}, 1000);
    boiler.description = "Boiler \"north\" \\ room\nline two";
    const Reading flue = Make("flue", ReadingKind::Temperature, {{"temperature", 80, "°C"}}, 1000);
    const Reading doors =
        Make("doors", ReadingKind::Level, {{"channel0", 1, ""}, {"channel1", 0, ""}}, 1000);
    const Reading fan = Make("fan", ReadingKind::Velocity, {{"velocity", 1450, "rpm"}}, 1000);
    const Reading meter = Make("meter", ReadingKind::Count, {{"count", 12, "Revolutions"}}, 1000);
    for (const Reading& r : {boiler, flue, doors, fan, meter}) {
        Feed(snapshot).Accept(r);
    }
    Feed(snapshot).PassEnded(1200); // 0.2 s from the first reading
    Reading flueFailed = Failed(flue);
    flueFailed.timeMs = 1300;
    Feed(snapshot).Accept(flueFailed);
    snapshot.AlarmChanged({.timeMs = 1300,
                           .sensorKey = "boiler",
                           .condition = AlarmCondition::High,
                           .raised = true,
                           .limit = 20,
                           .value = 21.5});
    Feed(snapshot).PassEnded(4200); // 3 s
    return snapshot.View();
}

bool Has(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(MetricsText, FamiliesLabelsAndCounters) {
    ProgramGauges gauges{.history = true,
                         .historyWriteErrors = 2,
                         .historyHeldReadings = 7,
                         .historyLostReadings = 3,
                         .mqtt = true,
                         .mqttQueued = 5,
                         .mqttDropped = 1};
    const std::string text = "\n" + MetricsText(SmallNetworkView(), gauges, "1.00");
    const std::string flue =
        R"(sensor="flue",description="flue sensor",cluster="2A",rom="5A0000000012AB28")";
    const std::string doors =
        R"(sensor="doors",description="doors sensor",cluster="2A",rom="5A0000000012AB28")";
    const std::string lines[] = {
        "# TYPE tressel_temperature_celsius gauge",
        R"(tressel_temperature_celsius{sensor="boiler",description="Boiler \"north\" \\ room\nline two",cluster="2A",rom="5A0000000012AB28"} 21.5)",
        "tressel_level{" + doors + ",channel=\"0\"} 1",
        "tressel_level{" + doors + ",channel=\"1\"} 0",
        "# TYPE tressel_velocity_rpm gauge",
        "# TYPE tressel_count_revolutions gauge",
        "tressel_reading_ok{" + flue + "} 0",
        "tressel_last_good_reading_timestamp_seconds{" + flue + "} 1",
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
        "tressel_failed_readings_total 1",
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

    const std::string off = MetricsText(SmallNetworkView(), ProgramGauges{}, "1.00");
    EXPECT_EQ(off.find("tressel_history_"), std::string::npos);
    EXPECT_EQ(off.find("tressel_mqtt_"), std::string::npos);
}

TEST(MetricsText, PromtoolFindsNothingToComplainAbout) {
    if (!std::filesystem::exists(kPromtool)) {
        GTEST_SKIP() << kPromtool << " is missing: install Debian's prometheus package";
    }
    ScratchFolder folder;
    const std::string path = folder.Write(
        "metrics.txt", MetricsText(SmallNetworkView(), ProgramGauges{.mqtt = true}, "1.00"));
    const Finished check =
        RunChild("/bin/sh", {"-c", std::string(kPromtool) + " check metrics < \"$1\"", "sh", path});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "");
}

TEST(MetricsText, UnitsAsNameParts) {
    const std::pair<const char*, const char*> cases[] = {
        {"°C", "celsius"}, {"rpm", "rpm"}, {"RPM", "rpm"}, {"l/min", "l_min"}, {"", ""},
        {"%", ""},         {"m³", "m"},    {"2x", "x"},    {"kWh", "kwh"},     {" a  b ", "a_b"},
    };
    for (const auto& [unit, part] : cases) {
        EXPECT_EQ(UnitNamePart(unit), part) << unit;
    }
}

} // namespace
