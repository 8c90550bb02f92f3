#include "push/remote_write_payload.h"

#include "remote_write.pb.h"
#include "web/metric_series.h"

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
        for (const MetricSample& sample : ReadingMetricSamples(stored.reading)) {
            std::vector<std::pair<std::string, std::string>> labels;
            for (const MetricLabel& label : sample.labels) {
                if (!label.value.empty()) { // an empty label is no label to the receivers
                    labels.emplace_back(label.name, label.value);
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
