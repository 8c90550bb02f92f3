// Prometheus remote write: each reading's values a sample at the reading's own time, in the
// series /metrics names them (readings/metric_names.h); the request protobuf, snappy-compressed.
#pragma once

#include "push/push_format.h"

// The WriteRequest for `readings`, before compression: one series per name and labels, its
// samples in time order.
std::string RemoteWriteRequest(const std::vector<StoredReading>& readings, std::size_t* samples);
// The request compressed, as posted.
std::string RemoteWriteBody(const std::vector<StoredReading>& readings, std::size_t* samples);

const PushFormat& RemoteWriteFormat();
