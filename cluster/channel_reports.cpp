/*
 * Turns a result's first two bytes, channel bits and then channel mask, into one printed line and
 * one sensor reading with a value for each selected channel. The level and activity reports share
 * a single loop and differ only in reading kind, heading and the two state words.
 */
#include "cluster/report_line.h"
#include "cluster/result_bytes.h"
#include "cluster/result_reports.h"
#include "cluster/sensor_readings.h"
#include "readings/reading_kinds.h"

#include <string>

namespace {

constexpr int kChannelCount = 8;

// For each channel the mask selects, in rising order: "Channel(c)-" and the word for its bit.
void ReportChannels(const std::uint8_t* result, int size, int depth, ReadingKind kind,
                    const char* heading, const char* whenSet, const char* whenClear) {
    const ReadingKindRow& row = ReadingKindOf(kind);
    std::vector<ReadingValue> values;
    const std::uint8_t bits = ResultByte(result, size, 0);
    const std::uint8_t mask = ResultByte(result, size, 1);
    char out[kReportLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append(heading);
    for (int c = 0; c < kChannelCount; ++c) {
        // The shift binds tighter than the &, so this tests bit c alone. Bits 0x04 with mask 0x05
        // give "Channel(0)-LOW Channel(2)-HIGH " for a level.
        if ((mask >> c & 1) == 0) {
            continue;
        }
        line.Append("Channel(");
        line.AppendDecimal(c);
        line.Append(")-");
        line.Append((bits >> c & 1) != 0 ? whenSet : whenClear);
        values.push_back(
            {row.valueName + std::to_string(c), (bits >> c & 1) != 0 ? 1.0 : 0.0, row.unit});
    }
    line.Append("\n");
    line.Print();
    // With a mask of 0 the reading still goes out, its value list empty.
    EmitSensorReading(kind, std::move(values));
}

} // namespace

void ReportLevel(const std::uint8_t* result, int size, int depth) {
    ReportChannels(result, size, depth, ReadingKind::Level, "RESULT: (level) ", "HIGH ", "LOW ");
}

void ReportActivity(const std::uint8_t* result, int size, int depth) {
    ReportChannels(result, size, depth, ReadingKind::Activity, "RESULT: (activity) ", "YES ",
                   "NO ");
}
