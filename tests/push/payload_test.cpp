// What the pushers post: the line protocol's lines (the documented mapping, its escapes, a failed
// reading as a point with its status) and the remote-write request (series named as /metrics
// names them, labels sorted, each sample at its reading's own time, one series per sensor).
#include "push/line_protocol.h"
#include "push/remote_write_payload.h"
#include "remote_write.pb.h"
#include "web/metrics_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <snappy.h>

namespace {

// Milliseconds since the epoch. The part below a second is not zero, so a time cut to whole
// seconds on its way into a payload would fail the comparisons.
constexpr std::int64_t kTime = 1709280001664; // 2024-03-01T08:00:01.664Z

// The base that Level() and Failed() start from and partly overwrite, so a change here reaches
// their expected lines too. The status is left at the default of Reading, which the expected line
// shows as "ok".
Reading Temperature(double value, std::int64_t timeMs) {
    Reading r;
    r.timeMs = timeMs;
    r.clusterId = "44454D4F01";
    r.sensorKey = "44454D4F01-D6000000004711A2-temperature";
    r.description = "Office, north wall";
    r.rom = "D6000000004711A2";
    r.kind = ReadingKind::Temperature;
    // The unit is split into two literals because a hex escape takes in every hex digit that
    // follows: written together, the C would be read as part of the escape.
    r.values = {{"temperature", value,
                 "\xC2\xB0"
                 "C"}};
    return r;
}

// Two channels with the values 1 and 0: a sender that took zero for "no value" would lose
// channel0's neighbour here and fail both the line and the sample count.
Reading Level() {
    Reading r = Temperature(0, kTime);
    r.sensorKey = "44454D4F01-E2-level";
    r.description = "Door=open";
    r.rom = "";
    r.kind = ReadingKind::Level;
    r.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};
    return r;
}

// Keeps the sensor key and kind of Temperature() and drops only the values, so in a batch it
// belongs to the same sensor as the good temperatures.
Reading Failed() {
    Reading r = Temperature(0, kTime);
    r.values.clear();
    r.status = ReadingStatus::Failed;
    r.reason = "no answer";
    return r;
}

// Whole lines are compared, so the order of tags and fields is fixed as well as their content.
// Integer-looking values stand without a decimal point (channel0=1), and the time is in
// nanoseconds: 1709280001664 ms becomes 1709280001664000000.
TEST(LineProtocol, EachReadingIsOnePointOfItsKindWithItsTagsValuesStatusAndTime) {
    const struct {
        const char* what;
        Reading reading;
        const char* line;
    } cases[] = {
        {"a value, spaces and a comma escaped in a tag", Temperature(21.5, kTime),
         "temperature,sensor=44454D4F01-D6000000004711A2-temperature,tag=44454D4F01,"
         "rom=D6000000004711A2,description=Office\\,\\ north\\ wall temperature=21.5,"
         "status=\"ok\" 1709280001664000000"},
        {"channels as fields, an empty ROM left out, '=' escaped", Level(),
         "level,sensor=44454D4F01-E2-level,tag=44454D4F01,description=Door\\=open channel0=1,"
         "channel1=0,status=\"ok\" 1709280001664000000"},
        {"a failed reading: its status alone", Failed(),
         "temperature,sensor=44454D4F01-D6000000004711A2-temperature,tag=44454D4F01,"
         "rom=D6000000004711A2,description=Office\\,\\ north\\ wall status=\"failed\" "
         "1709280001664000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineProtocolLine(c.reading), c.line) << c.what;
    }
}

TEST(RemoteWrite, ReadingsBecomeSeriesNamedAsOnMetricsWithSamplesAtTheirOwnTimes) {
    // The failed reading stands between two good ones of the same sensor, so the batch also shows
    // that a gap does not split the sensor's series or add a sample to it.
    const std::vector<StoredReading> batch = {{1, Temperature(21.5, kTime)},
                                              {2, Level()},
                                              {3, Failed()},
                                              {4, Temperature(22, kTime + 5000)}};
    std::size_t samples = 0;
    const std::string body = RemoteWriteBody(batch, &samples);
    std::string request;
    // The body is one snappy block around the protobuf message. Both steps are asserted, since the
    // checks below mean nothing on a request that was not decoded.
    ASSERT_TRUE(snappy::Uncompress(body.data(), body.size(), &request));
    tressel::remote_write::WriteRequest decoded;
    ASSERT_TRUE(decoded.ParseFromString(request));
    EXPECT_EQ(samples, 4u) << "two temperatures and two channels; the failed reading none";
    // One temperature series, two channel series and two info series make 5. The info series' own
    // samples are not in the count of 4 above. This is an assertion because fixed indexes are read
    // next.
    ASSERT_EQ(decoded.timeseries_size(), 5)
        << "one series for the temperature's two readings, one per channel, one info per sensor";

    // Value series are expected in the order in which the batch first brings them: index 0 is the
    // temperature, 1 is channel0 and 2 is channel1.
    const auto& temperature = decoded.timeseries(0);
    std::vector<std::string> labels;
    for (const auto& label : temperature.labels()) {
        labels.push_back(label.name() + "=" + label.value());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"__name__=tressel_temperature_celsius",
                                                "sensor=44454D4F01-D6000000004711A2-temperature"}))
        << "the texts are the info series', as on /metrics";
    ASSERT_EQ(temperature.samples_size(), 2);
    EXPECT_EQ(temperature.samples(0).timestamp(), kTime);
    EXPECT_EQ(temperature.samples(0).value(), 21.5);
    EXPECT_EQ(temperature.samples(1).timestamp(), kTime + 5000);

    // A channel's series carries its channel and no empty ROM label.
    const auto& channel1 = decoded.timeseries(2);
    // Only the channel label keeps its value in this text; the others give their name alone. One
    // comparison then covers the sorted order, the right channel and the absence of a "rom" label.
    std::string names;
    for (const auto& label : channel1.labels()) {
        names += label.name() + (label.name() == "channel" ? "=" + label.value() : "") + " ";
    }
    EXPECT_EQ(names, "__name__ channel=1 sensor ");
    EXPECT_EQ(channel1.samples(0).value(), 0);

    // The temperature sensor's info series, at its last reading of the batch.
    bool found = false;
    // The info series are searched for by their labels, so their place among the others is left
    // open. Taking the name from the front works because labels are sorted and an underscore comes
    // before the lowercase letters.
    for (const auto& series : decoded.timeseries()) {
        std::vector<std::string> info;
        for (const auto& label : series.labels()) {
            info.push_back(label.name() + "=" + label.value());
        }
        if (info.front() == "__name__=tressel_sensor_info" &&
            std::find(info.begin(), info.end(), "sensor=44454D4F01-D6000000004711A2-temperature") !=
                info.end()) {
            found = true;
            EXPECT_NE(std::find(info.begin(), info.end(), "description=Office, north wall"),
                      info.end());
            ASSERT_EQ(series.samples_size(), 1);
            EXPECT_EQ(series.samples(0).value(), 1);
            EXPECT_EQ(series.samples(0).timestamp(), kTime + 5000);
        }
    }
    EXPECT_TRUE(found) << "no info series for the temperature sensor";
}

// Each pusher's figures in /metrics, by its output; the time of the last success only once
// there was one.
TEST(PushMetrics, EachPusherHasItsFiguresByOutput) {
    // The second pusher is left at its defaults, as one that has not delivered yet: its counters
    // must still appear as 0, while its time of last success must be absent.
    ProgramGauges gauges;
    gauges.pushers = {{.output = "remote_write",
                       .queued = 7,
                       .sentBatches = 3,
                       .failedBatches = 1,
                       .lastSuccessMs = 1709280001500},
                      {.output = "influx"}};
    const std::string text = MetricsText(WebSnapshotView{}, gauges, "1.00");
    for (const char* line : {
             "tressel_push_queued_readings{output=\"remote_write\"} 7\n",
             "tressel_push_sent_batches_total{output=\"remote_write\"} 3\n",
             "tressel_push_failed_batches_total{output=\"remote_write\"} 1\n",
             "tressel_push_last_success_timestamp_seconds{output=\"remote_write\"} 1709280001.5\n",
             "tressel_push_sent_batches_total{output=\"influx\"} 0\n",
         }) {
        // The newline at the end of each expected line pins the whole value: "7" followed by a
        // newline does not match 70. The last success goes from milliseconds to seconds,
        // 1709280001500 to 1709280001.5.
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    EXPECT_EQ(text.find("tressel_push_last_success_timestamp_seconds{output=\"influx\"}"),
              std::string::npos);
}

} // namespace
