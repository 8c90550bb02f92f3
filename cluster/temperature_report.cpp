/*
 * Prints a temperature in both scales and then emits it as a reading in the unit of its kind's
 * row.
 */
#include "cluster/report_line.h"
#include "cluster/result_reports.h"
#include "cluster/sensor_readings.h"
#include "readings/reading_kinds.h"

void ReportTemperature(float celsius, int depth) {
    const double c = celsius;
    char out[kReportLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append("RESULT: (temperature) ");
    line.AppendTenths(c);
    line.Append(" Celcius,  ");
    // 9 × 0.2 is the usual factor 1.8: 25 gives 45 + 32 = 77.
    line.AppendTenths(c * 9 * 0.2 + 32);
    line.Append(" Fahrenhiet\n");
    line.Print();
    const ReadingKindRow& kind = ReadingKindOf(ReadingKind::Temperature);
    EmitSensorReading(kind.kind, {{kind.valueName, FloatAsDecimal(celsius), kind.unit}});
}
