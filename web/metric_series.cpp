/*
 * Turns one good reading into named, labelled samples: a kind read per channel gives a sample for
 * each value, told apart by a last channel label, while another kind gives a single sample from
 * its first value, with the unit in the name.
 */
#include "web/metric_series.h"

#include "readings/reading_kinds.h"
#include "web/metrics_text.h"

namespace {

std::vector<MetricLabel> SensorLabels(const Reading& reading) {
    return {{"sensor", reading.sensorKey},
            {"description", reading.description},
            {"cluster", reading.clusterId},
            {"rom", reading.rom}};
}

// "channel1" -> "1": the channel label of a per-channel value.
std::string ChannelOf(const ReadingKindRow& kind, const std::string& valueName) {
    // Calling rfind from position 0 tests only the start of the name, so with the prefix "channel"
    // the name "channel12" gives "12"; a name without the prefix comes back whole.
    const std::string prefix = kind.valueName;
    return valueName.rfind(prefix, 0) == 0 ? valueName.substr(prefix.size()) : valueName;
}

} // namespace

std::vector<MetricSample> ReadingMetricSamples(const Reading& reading) {
    std::vector<MetricSample> samples;
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return samples;
    }
    const ReadingKindRow& kind = ReadingKindOf(reading.kind);
    if (kind.perChannel) {
        for (const ReadingValue& value : reading.values) {
            MetricSample sample{kind.metric, kind.metricHelp, SensorLabels(reading), value.value};
            sample.labels.push_back({"channel", ChannelOf(kind, value.name)});
            samples.push_back(std::move(sample));
        }
        return samples;
    }
    const ReadingValue& value = reading.values.front();
    const std::string unit = UnitNamePart(value.unit);
    // An empty unit part adds nothing, not even the underscore; "tressel_temperature" with
    // "celsius" gives "tressel_temperature_celsius".
    samples.push_back({unit.empty() ? kind.metric : std::string(kind.metric) + "_" + unit,
                       kind.metricHelp, SensorLabels(reading), value.value});
    return samples;
}
