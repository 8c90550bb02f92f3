// /metrics in the Prometheus text exposition format (version 0.0.4): a family per kind of value
// with its base unit in the name (a counter for counts), labelled by sensor key alone; the
// sensor's texts in one info series; whether each sensor's last reading was good, when its last
// good one was and its failures by reason; the pass duration as a histogram; the program's
// counters; the build's version as an info metric. The names are readings/metric_names.h's.
#pragma once

#include "web/program_gauges.h"
#include "web/web_snapshot.h"

#include <string>

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsText(const WebSnapshotView& view, const ProgramGauges& gauges,
                        const std::string& version);

// A label value as the format wants it: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& text);
