/*
 * Turns the 32-bit words of a counter result into one scaled number: a rate per second from two
 * time and count pairs, or the count in word 1. Both reports begin the line themselves, then hand
 * it to a shared ending that adds value and unit, prints it and emits the reading.
 */
#include "cluster/report_line.h"
#include "cluster/report_values.h"
#include "cluster/result_bytes.h"
#include "cluster/result_reports.h"
#include "cluster/sensor_readings.h"
#include "readings/reading_kinds.h"

namespace {

// The scaled value, a blank, the unit name (shown as it stands, never as a format) and the end.
void FinishCounterLine(ReportLine& line, double value, ReadingKind kind) {
    const char* name = ReadingKindOf(kind).valueName;
    char unit[kUnitNameCopySize];
    const int unitLength = ReadUnitName(unit, sizeof unit);
    line.AppendTenths(value);
    line.Append(" ");
    line.Append(unit);
    line.Append("\n");
    line.Print();
    // The reading carries the unrounded value and the unit as UTF-8, while the printed line has
    // one decimal and the unit's bytes as read.
    EmitSensorReading(kind, {{name, value, Latin1ToUtf8(unit, unitLength)}});
}

} // namespace

void ReportVelocity(const std::uint8_t* result, int size, int depth) {
    const std::uint32_t t1 = ResultWord(result, size, 0);
    const std::uint32_t c1 = ResultWord(result, size, 1);
    const std::uint32_t t2 = ResultWord(result, size, 2);
    const std::uint32_t c2 = ResultWord(result, size, 3);
    // Both differences modulo 2^32: a counter or tick count that wrapped between the reads.
    double rate = 0;
    // Equal times would divide by zero, so the rate stays 0.
    if (t1 != t2) {
        const std::uint32_t counts = c2 - c1;
        // From 0xFFFFFF00 to 0x00000300 is 0x400, 1024 ms; 512 counts in that time give 500 per
        // second.
        const std::uint32_t ms = t2 - t1;
        // Converting before the multiplication keeps counts above 4294967 from overflowing 32
        // bits.
        rate = static_cast<double>(counts) * 1000 / static_cast<double>(ms);
    }
    const double m = ScaleFactor(ScaleFactorM);
    const double d = ScaleFactor(ScaleFactorD);

    char out[kReportLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append("RESULT: (velocity) ");
    FinishCounterLine(line, (m * rate) / d, ReadingKind::Velocity);
}

void ReportCount(const std::uint8_t* result, int size, int depth) {
    const double count = ResultWord(result, size, 1);
    const double m = ScaleFactor(ScaleFactorM);
    const double d = ScaleFactor(ScaleFactorD);

    char out[kReportLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append("RESULT: (count) ");
    FinishCounterLine(line, (count * m) / d, ReadingKind::Count);
}
