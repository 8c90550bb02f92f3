#include "push/remote_write_payload.h"

#include "readings/metric_names.h"
#include "remote_write.pb.h"

#include <snappy.h>

#include <map>
#include <utility>

namespace rw = tressel::remote_write;

std::string RemoteWriteRequest(const std::vector<StoredReading>& readings, std::size_t* samples) {
    // A series once per request, however many readings of the batch it has; the readings come
    // in id order, which is time order for one monitor's sensor.
    std::map<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>,
             rw::TimeSeries*>
        series;
    rw::WriteRequest request;
    *samples = 0;
    for (const StoredReading& stored : readings) {
        for (const MetricSample& sample : ValueSamples(stored.reading)) {
            std::vector<std::pair<std::string, std::string>> labels;
            for (const auto& [name, value] : sample.labels) {
                if (!value.empty()) { // an empty label is no label to the receivers
                    labels.emplace_back(name, value);
                }
            }
            rw::TimeSeries*& target = series[{sample.name, labels}];
            if (target == nullptr) {
                target = request.add_timeseries();
                // Labels sorted by name, as the receivers want them: __name__ first.
                std::map<std::string, std::string> sorted(labels.begin(), labels.end());
                sorted["__name__"] = sample.name;
                for (const auto& [name, value] : sorted) {
                    rw::Label* label = target->add_labels();
                    label->set_name(name);
                    label->set_value(value);
                }
            }
            rw::Sample* point = target->add_samples();
            point->set_value(sample.value);
            point->set_timestamp(stored.reading.timeMs);
            ++*samples;
        }
    }
    // The sensors' texts as /metrics gives them: one info series per sensor of the batch, at its
    // last reading's time, so a receiver can name the value series without scraping.
    std::map<std::string, const Reading*> lastOfSensor;
    for (const StoredReading& stored : readings) {
        lastOfSensor[stored.reading.sensorKey] = &stored.reading;
    }
    for (const auto& [key, reading] : lastOfSensor) {
        std::map<std::string, std::string> sorted;
        for (const auto& [name, value] : SensorInfoLabels(*reading)) {
            if (!value.empty()) {
                sorted[name] = value;
            }
        }
        sorted["__name__"] = kSensorInfoMetric;
        rw::TimeSeries* info = request.add_timeseries();
        for (const auto& [name, value] : sorted) {
            rw::Label* label = info->add_labels();
            label->set_name(name);
            label->set_value(value);
        }
        rw::Sample* point = info->add_samples();
        point->set_value(1);
        point->set_timestamp(reading->timeMs);
    }
    return request.SerializeAsString();
}

std::string RemoteWriteBody(const std::vector<StoredReading>& readings, std::size_t* samples) {
    const std::string request = RemoteWriteRequest(readings, samples);
    std::string body;
    snappy::Compress(request.data(), request.size(), &body);
    return body;
}

const PushFormat& RemoteWriteFormat() {
    static const PushFormat format{
        .output = "remote_write",
        .title = "remote write",
        .authScheme = "Bearer",
        .headers = {"Content-Type: application/x-protobuf", "Content-Encoding: snappy",
                    "X-Prometheus-Remote-Write-Version: 0.1.0"},
        .encode = RemoteWriteBody,
    };
    return format;
}
