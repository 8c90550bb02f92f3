// How readings are named as Prometheus series, in one place for every output that writes them
// (/metrics, and any pusher to a time-series database): the value series of a reading with its
// unit in base form, the info series that carries a sensor's texts, and the fixed words a failed
// reading's reason is counted under. docs/web.md lists the names.
#pragma once

#include "readings/reading.h"
#include "readings/reading_kinds.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

// A unit text of a tag as it is known, and its Prometheus base unit: the series value is
// `(value + add) * multiply / divide`, so a reading in kWh is a series in joules. (A divisor
// rather than a fraction keeps 1.2 mm 0.0012 m, not 0.0012000000000000001.)
struct MetricUnitRow {
    const char* text;     // exactly as a tag writes it: "°C", "m³", "l/min"
    const char* namePart; // the series name's last part: "celsius", "cubic_meters"
    double add;
    double multiply;
    double divide;
};
// Every known unit.
std::span<const MetricUnitRow> MetricUnits();

struct MetricUnit {
    std::string namePart; // empty: the unit adds nothing to the name
    double add = 0;
    double multiply = 1;
    double divide = 1;

    double Base(double value) const { return (value + add) * multiply / divide; }
};
// A unit text's row, or for a text no row knows the text made a name part: ASCII letters
// lower-cased, digits kept, '/' "per", '%' "percent", any other character beyond ASCII as
// "u" and its code point in hex, anything else a single '_'. So "m³" never reads as "m".
MetricUnit MetricUnitOf(const std::string& unit);
// MetricUnitOf(unit).namePart.
std::string UnitNamePart(const std::string& unit);

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

struct MetricSample {
    std::string name;
    MetricLabels labels; // `sensor`, and `channel` for a channel's value
    double value = 0;
};
// The family a value of `kind` in `unit` belongs to: the kind's name, the unit's part, and
// "_total" for a count (its family is a counter).
std::string ValueMetricName(const ReadingKindRow& kind, const std::string& unit);
// The samples of a good reading, in base units; none for a failed one.
std::vector<MetricSample> ValueSamples(const Reading& reading);

// The sensor's texts, one series per sensor with the value 1, so that renaming a sensor or its
// tag changes this series alone and never splits its value series.
inline constexpr const char* kSensorInfoMetric = "tressel_sensor_info";
// sensor, description, tag (the tag's description), tag_id (its number in hex), rom, kind.
MetricLabels SensorInfoLabels(const Reading& reading);

// The failures counted per sensor and reason.
inline constexpr const char* kFailedReadingsMetric = "tressel_failed_readings_total";
// A failed reading's reason text, matched by what it contains, as one of a few fixed words.
struct FailureReasonRow {
    const char* contains; // the first row whose text the reason contains gives its word
    const char* word;
};
std::span<const FailureReasonRow> FailureReasons();
// The word of `reason`: a row's, or "other".
const char* FailureReasonWord(const std::string& reason);
