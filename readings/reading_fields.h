// The one schema of a reading (docs/readings.md): the fields every output carries under the same
// names, the text forms the text outputs share, and each kind's resolution. The JSON export and
// the MQTT state are the same object; the headless line and the CSV carry the same fields as
// text. Outputs add fields; they never rename or drop one.
#pragma once

#include "readings/reading.h"

#include <string>

// The decimal places a value of `kind` is written with: a temperature device resolves 1/16 °C
// (4 places hold that exactly), velocities and scaled counts are written to 2 places, channel
// levels, latches and the on-list's count are whole.
int ValuePlaces(ReadingKind kind);
// `value` rounded to its kind's places. The history keeps the value as measured.
double ValueAtResolution(ReadingKind kind, double value);
// The shortest text of ValueAtResolution: "21.5", "598.8", "-18.25", "1"; "null" when not finite.
std::string FormatReadingValue(ReadingKind kind, double value);

// Every value as name=number, in order, joined by ',': "temperature=21.5",
// "channel0=1,channel1=0"; empty when the reading has none.
std::string ReadingValuesText(const Reading& reading);
// Every value's unit as name=unit joined by ',': "temperature=°C", "channel0=,channel1=".
std::string ReadingUnitsText(const Reading& reading);
// The on-list's answering ROMs joined by ','; empty for other kinds.
std::string ReadingRomsText(const Reading& reading);

// The reading as one JSON object (no line feed), the fields in the documented order.
std::string ReadingJson(const Reading& reading);
// The same object appended to `out`: a long answer of readings grows one buffer.
void AppendReadingJson(const Reading& reading, std::string* out);
