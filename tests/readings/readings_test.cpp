// Sensor keys, the reading's line and times, and the fan-out.
#include "readings/fan_out_sink.h"
#include "readings/reading_line.h"
#include "readings/sensor_key.h"

#include <gtest/gtest.h>

namespace {

TEST(SensorKey, IsBuiltFromClusterPlaceAndDeviceAndSafeAsATopicLevel) {
    struct Case {
        std::string cluster;
        int place;
        std::string rom;
        std::string key;
    };
    const Case cases[] = {
        {"44454D4F01", 3, "D6000000004711A2", "44454D4F01-03-D6000000004711A2"},
        {"44454D4F01", 123, "D6000000004711A2", "44454D4F01-123-D6000000004711A2"},
        {"", 1, "", "none-01-bus"},
        {"AB/+#", 2, "12 34", "AB-02-1234"}, // separators never reach the key
    };
    for (const Case& c : cases) {
        const std::string key = MakeSensorKey(c.cluster, c.place, c.rom);
        EXPECT_EQ(key, c.key);
        EXPECT_TRUE(IsSafeSensorKey(key)) << key;
    }
    for (const char* bad : {"", "a/b", "a+b", "a#b", "a b", "a,b"}) {
        EXPECT_FALSE(IsSafeSensorKey(bad)) << bad;
    }
}

TEST(ReadingLine, HasSixBlankSeparatedFieldsAndAFailureReason) {
    Reading r;
    r.timeMs = 1709280000900;
    r.sensorKey = "44454D4F01-01-D6000000004711A2";
    r.values = {{"temperature", -0.9, "°C"}};
    EXPECT_EQ(FormatReadingLine(r), "2024-03-01T08:00:00.900Z 44454D4F01-01-D6000000004711A2 "
                                    "temperature -0.9 °C ok");
    r.kind = ReadingKind::Level;
    r.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};
    EXPECT_EQ(FormatReadingLine(r).substr(56), "level channel0=1,channel1=0 - ok");
    r.kind = ReadingKind::Count;
    r.values = {{"count", 290, "rev per min"}};
    EXPECT_EQ(FormatReadingLine(r).substr(56), "count 290 rev_per_min ok");
    r.values.clear();
    r.status = ReadingStatus::Failed;
    r.reason = "key press\nagain";
    EXPECT_EQ(FormatReadingLine(r).substr(56), "count - - failed key press again");
    double v = 0;
    EXPECT_FALSE(PrimaryValue(r, &v));

    const AlarmEvent raised{
        1709280000900, "44454D4F01-01-D6000000004711A2", AlarmCondition::High, true, 30, 30.25};
    EXPECT_EQ(FormatAlarmLine(raised), "2024-03-01T08:00:00.900Z 44454D4F01-01-D6000000004711A2 "
                                       "alarm high raised 30 30.25");
    const AlarmEvent cleared{1709280000900, "k", AlarmCondition::Stale, false, 60, 65.5};
    EXPECT_EQ(FormatAlarmLine(cleared).substr(25), "k alarm stale cleared 60 65.5");
}

class Recorder : public ReadingSink {
  public:
    explicit Recorder(std::string* log, char name) : log_(log), name_(name) {}
    void Accept(const Reading&) override { *log_ += name_; }
    void PassEnded(std::int64_t) override { *log_ += static_cast<char>(name_ - 32); }

  private:
    std::string* log_;
    char name_;
};

TEST(FanOutSink, HandsEverythingToEachSinkInTheOrderAdded) {
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b');
    FanOutSink fan;
    fan.Add(&a);
    fan.Add(nullptr);
    fan.Add(&b);
    fan.Accept(Reading{});
    fan.PassEnded(0);
    fan.Remove(&a);
    fan.Accept(Reading{});
    EXPECT_EQ(log, "abABb");
}

} // namespace
