// Sensor keys, the reading's line and times, and the fan-out.
#include "readings/fan_out_sink.h"
#include "readings/reading_line.h"
#include "readings/sensor_key.h"
#include "tests/support/pass_feed.h"

#include <gtest/gtest.h>

namespace {

// The key is the cluster id, the device ROM and the kind's name joined by hyphens. Velocity and
// Count then add the page in decimal (14 gives p14), while Level and Activity add the mask as two
// hex digits (0x81 gives m81), so several readings of one device keep apart.
TEST(SensorKey, IsBuiltFromClusterDeviceAndWhatItReadsAndSafeAsATopicLevel) {
    using K = ReadingKind;
    struct Case {
        SensorIdentity identity;
        int occurrence;
        std::string key;
    };
    // An empty cluster becomes "none" and an empty ROM "bus", so no part is blank. Unsafe
    // characters are dropped, not replaced: "12 34" gives 1234. The occurrence is added only from
    // the second on, as in the -2 of the twin.
    const Case cases[] = {
        {{"44454D4F01", "D6000000004711A2", K::Temperature, 7, 9},
         1,
         "44454D4F01-D6000000004711A2-temperature"}, // page and mask mean nothing to it
        {{"44454D4F01", "68000000007033A5", K::Velocity, 14, 0},
         1,
         "44454D4F01-68000000007033A5-velocity-p14"},
        {{"44454D4F01", "68000000007033A5", K::Count, 15, 0},
         1,
         "44454D4F01-68000000007033A5-count-p15"},
        {{"44454D4F01", "7C000000002F48A3", K::Level, 0, 3},
         1,
         "44454D4F01-7C000000002F48A3-level-m03"},
        {{"44454D4F01", "7C000000002F48A3", K::Activity, 0, 0x81},
         1,
         "44454D4F01-7C000000002F48A3-activity-m81"},
        {{"44454D4F01", "", K::OnList, 0, 0}, 2, "44454D4F01-bus-on-list-2"}, // a twin
        {{"", "", K::Temperature, 0, 0}, 1, "none-bus-temperature"},
        {{"AB/+#", "12 34", K::Temperature, 0, 0}, 1, "AB-1234-temperature"}, // no separators
    };
    // Each key built goes back through IsSafeSensorKey, so the builder and the checker have to
    // agree on what is allowed.
    for (const Case& c : cases) {
        const std::string key = MakeSensorKey(c.identity, c.occurrence);
        EXPECT_EQ(key, c.key);
        EXPECT_TRUE(IsSafeSensorKey(key)) << key;
    }
    // The former, place-based form, still made for moving old names over.
    EXPECT_EQ(FormerSensorKey("44454D4F01", 3, "D6000000004711A2"),
              "44454D4F01-03-D6000000004711A2");
    EXPECT_EQ(FormerSensorKey("", 1, ""), "none-01-bus");
    // The empty key is refused too. Slash, plus and hash have a meaning in MQTT topics, and a
    // blank would split the reading line's fields.
    for (const char* bad : {"", "a/b", "a+b", "a#b", "a b", "a,b"}) {
        EXPECT_FALSE(IsSafeSensorKey(bad)) << bad;
    }
}

TEST(ReadingLine, HasSixBlankSeparatedFieldsThenTheSchemasPairs) {
    // Kind, status and reason stay at their defaults here; the first expected line relies on them
    // being temperature, ok and empty.
    Reading r;
    r.timeMs = 1709280000900;
    r.sensorKey = "k";
    r.clusterId = "2B";
    r.clusterRev = 3;
    r.rom = "D6000000004711A2";
    r.description = "Cave \"north\" wall";
    r.values = {{"temperature", -0.9, "°C"}};
    // Shared by every case below, since the loop changes only kind, values, reason and status. A
    // value holding a blank is quoted, and its inner quotes are escaped.
    const std::string tail = " description=\"Cave \\\"north\\\" wall\" cluster=2B revision=3 "
                             "rom=D6000000004711A2 ";
    EXPECT_EQ(FormatReadingLine(r), "2024-03-01T08:00:00.900Z k temperature -0.9 °C ok" + tail +
                                        "values=temperature=-0.9 units=temperature=°C roms=\"\" "
                                        "reason=\"\"");
    struct Case {
        ReadingKind kind;
        std::vector<ReadingValue> values;
        std::string reason; // failed when not empty
        std::string six;    // the line from the kind to the status
        std::string pairs;  // from values= on
    };
    // A missing unit or value shows as "-" so the field count holds. Blanks in a unit become
    // underscores among the six fields, but stay as they are in the quoted units pair. Two places
    // make 598.8023952 into 598.80, written 598.8 without the trailing zero. The newline in the
    // reason turns into a blank, which keeps the reading on one line.
    const Case cases[] = {
        {ReadingKind::Level,
         {{"channel0", 1, ""}, {"channel1", 0, ""}},
         "",
         "level channel0=1,channel1=0 - ok",
         "values=channel0=1,channel1=0 units=channel0=,channel1= roms=\"\" reason=\"\""},
        {ReadingKind::Count,
         {{"count", 290, "rev per min"}},
         "",
         "count 290 rev_per_min ok",
         "values=count=290 units=\"count=rev per min\" roms=\"\" reason=\"\""},
        // Numbers at their kind's resolution: 2 places for velocities, 1/16 degC as it is.
        {ReadingKind::Velocity,
         {{"velocity", 598.8023952095809, "rpm"}},
         "",
         "velocity 598.8 rpm ok",
         "values=velocity=598.8 units=velocity=rpm roms=\"\" reason=\"\""},
        {ReadingKind::Temperature,
         {{"temperature", 21.0625, "°C"}},
         "",
         "temperature 21.0625 °C ok",
         "values=temperature=21.0625 units=temperature=°C roms=\"\" reason=\"\""},
        {ReadingKind::Count,
         {},
         "key press\nagain",
         "count - - failed",
         "values=\"\" units=\"\" roms=\"\" reason=\"key press again\""},
    };
    for (const Case& c : cases) {
        r.kind = c.kind;
        r.values = c.values;
        r.reason = c.reason;
        r.status = c.reason.empty() ? ReadingStatus::Ok : ReadingStatus::Failed;
        EXPECT_EQ(FormatReadingLine(r), "2024-03-01T08:00:00.900Z k " + c.six + tail + c.pairs);
    }
    // The reading still holds the loop's last case, a failed count with no values, so there is no
    // primary value to give.
    double v = 0;
    EXPECT_FALSE(PrimaryValue(r, &v));

    const AlarmEvent raised{
        1709280000900, "44454D4F01-D6000000004711A2-temperature", AlarmCondition::High, true, 30,
        30.25};
    EXPECT_EQ(FormatAlarmLine(raised),
              "2024-03-01T08:00:00.900Z 44454D4F01-D6000000004711A2-temperature "
              "alarm high raised 30 30.25");
    const AlarmEvent cleared{1709280000900, "k", AlarmCondition::Stale, false, 60, 65.5};
    // Skips the 24 characters of the time stamp and the blank after it.
    EXPECT_EQ(FormatAlarmLine(cleared).substr(25), "k alarm stale cleared 60 65.5");
}

// Writes its letter for each reading of a pass and the capital at the pass's end. Recorders
// sharing one log thus show the order in which the sinks were served.
class Recorder : public ReadingSink {
  public:
    // The log is borrowed and must outlive the recorder. The name must be a lower-case ASCII
    // letter, as the capital is made by subtracting 32: 'a' is 97, 'A' is 65.
    explicit Recorder(std::string* log, char name) : log_(log), name_(name) {}
    void PassEnded(const ReadingPass& pass) override {
        VisitPass(
            pass, [this](const Reading&) { *log_ += name_; }, [](const AlarmEvent&) {});
        *log_ += static_cast<char>(name_ - 32);
    }

  private:
    std::string* log_;
    char name_;
};

// The first pass gives aAbB, not abAB: one sink gets the whole pass before the next gets any of
// it. The null sink leaves no trace, and after the removal the second pass adds only bB.
TEST(FanOutSink, HandsEverythingToEachSinkInTheOrderAdded) {
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b');
    FanOutSink fan;
    fan.Add(&a);
    fan.Add(nullptr);
    fan.Add(&b);
    Feed(fan).Accept(Reading{});
    Feed(fan).PassEnded(0);
    fan.Remove(&a);
    Feed(fan).Accept(Reading{});
    Feed(fan).PassEnded(1);
    EXPECT_EQ(log, "aAbBbB");
}

} // namespace
