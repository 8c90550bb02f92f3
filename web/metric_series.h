// The series a reading's values make, named and labelled as /metrics shows them: one place for
// the naming, which /metrics and the pushers to time-series stores both use, so that a pushed
// series and a scraped one are the same series.
#pragma once

#include "readings/reading.h"

#include <string>
#include <vector>

struct MetricLabel {
    std::string name;
    std::string value;
};

struct MetricSample {
    std::string name;                // the family, e.g. tressel_temperature_celsius
    const char* help = "";           // the family's help text
    std::vector<MetricLabel> labels; // sensor, description, cluster, rom, then channel if any
    double value = 0;
};

// Nothing for a failed reading or one without values.
std::vector<MetricSample> ReadingMetricSamples(const Reading& reading);
