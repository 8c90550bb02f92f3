/*
 * Builds the whole /metrics answer as one string from a snapshot of the scan and the gauges of the
 * rest of the program. MetricsText formats each sample line itself and hands it to an Exposition,
 * which groups the lines by family and writes them out only at the end. The loops can therefore go
 * sensor by sensor, touching many families in turn, and still yield each family in one piece.
 * Label values taken from readings pass through EscapeLabelValue, and doubles through Number.
 */
#include "web/metrics_text.h"

#include "readings/metric_names.h"
#include "readings/reading_kinds.h"
#include "readings/reading_line.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

struct Family {
    std::string help;
    std::string type;
    std::vector<std::string> samples; // "name{labels} value"
};

// Families in name order, each written whole: HELP, TYPE, then its samples.
class Exposition {
  public:
    // Files one finished sample line under its family. `name` is the family's name, which for a
    // histogram is shorter than the name the sample line starts with.
    void Add(const std::string& name, const char* type, const std::string& help,
             const std::string& sample) {
        Family& family = families_[name];
        // An empty type marks a family that operator[] has just made, so the first call for a name
        // settles its type and help, and those passed by later calls are ignored. The type must
        // not be empty.
        if (family.type.empty()) {
            family.type = type;
            family.help = help;
        }
        // Samples keep the order they were added in, which the histogram's buckets rely on.
        family.samples.push_back(sample);
    }
    std::string Text() const {
        std::string out;
        for (const auto& [name, family] : families_) {
            out += "# HELP " + name + " " + family.help + "\n";
            out += "# TYPE " + name + " " + family.type + "\n";
            for (const std::string& sample : family.samples) {
                out += sample;
                out += '\n';
            }
        }
        return out;
    }

  private:
    // Keyed by family name, so that samples added at different times meet under one HELP and TYPE
    // pair, which the format allows only once per name.
    std::map<std::string, Family> families_;
};

// The exposition format has its own spellings for values that are not finite, so they are handled
// before the ordinary number formatting.
std::string Number(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    return FormatReadingNumber(value);
}

// Gives {a="1",b="2"} for two labels and an empty string for none, so the result can follow a
// metric name directly in either case. The still empty `out` is what tells the first label, which
// opens the brace, from the later ones, which need a comma.
std::string LabelsText(const MetricLabels& labels) {
    std::string out;
    for (const auto& [name, value] : labels) {
        out += out.empty() ? "{" : ",";
        out += name + "=\"" + EscapeLabelValue(value) + "\"";
    }
    return out.empty() ? out : out + "}";
}

// The braces are already closed here, so this suits only samples whose one label is the sensor;
// those with more labels go through LabelsText.
std::string SensorLabel(const Reading& reading) {
    return "{sensor=\"" + EscapeLabelValue(reading.sensorKey) + "\"}";
}

void AddValues(const Reading& reading, Exposition* out) {
    const ReadingKindRow& kind = ReadingKindOf(reading.kind);
    const char* type = kind.metricCounter ? "counter" : "gauge";
    for (const MetricSample& sample : ValueSamples(reading)) {
        out->Add(sample.name, type, kind.metricHelp,
                 sample.name + LabelsText(sample.labels) + " " + Number(sample.value));
    }
}

} // namespace

// Works in one pass over the input, so a backslash it adds is never escaped a second time: the
// three characters a, quote, b become the four a, backslash, quote, b. A line feed left as it is
// would end the sample line early.
std::string EscapeLabelValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string MetricsText(const WebSnapshotView& view, const ProgramGauges& gauges,
                        const std::string& version) {
    Exposition out;
    for (const SensorState& state : view.sensors) {
        const Reading& last = state.last;
        const std::string sensor = SensorLabel(last);
        AddValues(last, &out);
        out.Add(kSensorInfoMetric, "gauge",
                "The sensor's description, tag, device ROM and kind; the value is always 1.",
                kSensorInfoMetric + LabelsText(SensorInfoLabels(last)) + " 1");
        // Written for good and failed readings alike, so the series stays present and changes
        // between 1 and 0.
        out.Add("tressel_reading_ok", "gauge",
                "1 when the sensor's last reading was good, 0 when it failed.",
                "tressel_reading_ok" + sensor + " " +
                    (last.status == ReadingStatus::Ok ? "1" : "0"));
        // A sensor that has never read well gets no timestamp, since a 0 would read as a good
        // reading in 1970. Milliseconds become seconds with their fraction: 1500 is 1.5.
        if (state.everGood) {
            out.Add("tressel_last_good_reading_timestamp_seconds", "gauge",
                    "When the sensor's last good reading was made, in seconds since 1970.",
                    "tressel_last_good_reading_timestamp_seconds" + sensor + " " +
                        Number(static_cast<double>(state.lastGoodMs) / 1000.0));
        }
        // A reason appears once it has an entry in the sensor's failures; the others have no
        // series, not a zero.
        for (const auto& [reason, count] : state.failures) {
            out.Add(kFailedReadingsMetric, "counter",
                    "Readings that failed, by sensor and the kind of failure.",
                    kFailedReadingsMetric +
                        LabelsText({{"sensor", last.sensorKey}, {"reason", reason}}) + " " +
                        std::to_string(count));
        }
    }
    // An alarm that is no longer active drops out of the answer; it is not shown as 0.
    for (const ActiveAlarm& alarm : view.activeAlarms) {
        out.Add("tressel_alarm_active", "gauge", "1 for each alarm raised now.",
                "tressel_alarm_active{sensor=\"" + EscapeLabelValue(alarm.raised.sensorKey) +
                    "\",condition=\"" + AlarmConditionName(alarm.raised.condition) + "\"} 1");
    }

    const std::string histogram = "tressel_pass_duration_seconds";
    const char* histogramHelp = "How long the scan's passes took, from one pass end to the next.";
    // The snapshot counts each pass in one bucket, while the format wants each bucket to include
    // all the shorter ones, hence the running sum. Counts of 3, 2 and 1 are written as 3, 5 and 6;
    // one more pass over the last bound makes +Inf 7. This needs the bounds in ascending order.
    std::int64_t cumulative = 0;
    for (std::size_t i = 0; i < kPassDurationBuckets.size(); ++i) {
        cumulative += view.passBuckets[i];
        // The _bucket, _sum and _count samples are all filed under the bare histogram name, so
        // that they share one TYPE line.
        out.Add(histogram, "histogram", histogramHelp,
                histogram + "_bucket{le=\"" + Number(kPassDurationBuckets[i]) + "\"} " +
                    std::to_string(cumulative));
    }
    cumulative += view.passesOverLastBucket;
    out.Add(histogram, "histogram", histogramHelp,
            histogram + "_bucket{le=\"+Inf\"} " + std::to_string(cumulative));
    out.Add(histogram, "histogram", histogramHelp,
            histogram + "_sum " + Number(view.passSecondsSum));
    // The count is the same running total as the +Inf bucket, because the format requires the two
    // to be equal.
    out.Add(histogram, "histogram", histogramHelp,
            histogram + "_count " + std::to_string(cumulative));

    out.Add("tressel_passes_total", "counter", "Passes the scan finished.",
            "tressel_passes_total " + std::to_string(view.passes));
    // Without a history store its metrics are left out altogether, so a zero here means a store in
    // use with nothing to report; the publisher's below follow the same rule.
    if (gauges.history) {
        out.Add("tressel_history_write_errors_total", "counter",
                "Passes the history store could not write.",
                "tressel_history_write_errors_total " + std::to_string(gauges.historyWriteErrors));
        out.Add("tressel_history_held_readings", "gauge",
                "Readings waiting to be written into the history store (it cannot be written now).",
                "tressel_history_held_readings " + std::to_string(gauges.historyHeldReadings));
        out.Add("tressel_history_lost_readings_total", "counter",
                "Readings the history store gave up: held beyond its bound, or neither written nor "
                "kept at a stop.",
                "tressel_history_lost_readings_total " +
                    std::to_string(gauges.historyLostReadings));
    }
    if (gauges.mqtt) {
        out.Add("tressel_mqtt_queued_messages", "gauge",
                "MQTT messages waiting for the broker's acknowledgement.",
                "tressel_mqtt_queued_messages " + std::to_string(gauges.mqttQueued));
        out.Add("tressel_mqtt_dropped_messages_total", "counter",
                "MQTT messages dropped at the queue's bound.",
                "tressel_mqtt_dropped_messages_total " + std::to_string(gauges.mqttDropped));
    }
    for (const PushGauges& push : gauges.pushers) {
        // The trailing space is the separator before the value, so the samples below append their
        // number straight after the label.
        const std::string label = "{output=\"" + push.output + "\"} ";
        out.Add("tressel_push_queued_readings", "gauge",
                "Readings a pusher read from the store that its receiver has not yet taken.",
                "tressel_push_queued_readings" + label + std::to_string(push.queued));
        out.Add("tressel_push_sent_batches_total", "counter", "Batches a pusher's receiver took.",
                "tressel_push_sent_batches_total" + label + std::to_string(push.sentBatches));
        out.Add("tressel_push_failed_batches_total", "counter",
                "Batches a pusher's receiver refused (4xx), skipped.",
                "tressel_push_failed_batches_total" + label + std::to_string(push.failedBatches));
        // 0 stands for no batch taken yet, and the series is left out until there is one.
        if (push.lastSuccessMs != 0) {
            out.Add("tressel_push_last_success_timestamp_seconds", "gauge",
                    "When a pusher's receiver last took a batch, in seconds since 1970.",
                    "tressel_push_last_success_timestamp_seconds" + label +
                        Number(static_cast<double>(push.lastSuccessMs) / 1000.0));
        }
    }
    out.Add("tressel_build_info", "gauge", "The program's version; the value is always 1.",
            "tressel_build_info{version=\"" + EscapeLabelValue(version) + "\"} 1");
    return out.Text();
}
