// /metrics in the Prometheus text exposition format (version 0.0.4): a gauge family per kind of
// value with its unit in the name, labelled by sensor key, description, cluster and device ROM;
// whether each sensor's last reading was good and when its last good one was; the pass duration
// as a histogram; the program's counters; the build's version as an info metric.
#pragma once

#include "web/program_gauges.h"
#include "web/web_snapshot.h"

#include <string>

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsText(const WebSnapshotView& view, const ProgramGauges& gauges,
                        const std::string& version);

// A label value as the format wants it: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& text);
// A unit as a metric name's last part: lower-case letters, digits and single '_'; "°C" is
// "celsius"; empty when nothing of it is left.
std::string UnitNamePart(const std::string& unit);
