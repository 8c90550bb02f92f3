// The one-line text of a reading, as headless mode prints it on stdout (docs/reading-lines.md;
// its fields are the reading schema's, docs/readings.md):
//
//     <time> <sensor-key> <kind> <value> <unit> <status> description=.. cluster=.. revision=..
//         rom=.. values=.. units=.. roms=.. reason=..
//
// The first six fields are separated by one blank and never contain one, so `cut -d' '` and awk
// see them as before; the rest are name=value pairs, a value with a blank in double quotes.
#pragma once

#include "core/utc_time.h"
#include "readings/reading.h"

#include <string>

// The time field: "2024-03-01T08:00:01.234Z".
using core::FormatUtcTime;
using core::ParseUtcTime;

// The shortest decimal text that reads back as `value` ("21.5", "600", "-0.9").
std::string FormatReadingNumber(double value);

// The value field: the primary value at its resolution; levels and latches as
// "channel0=1,channel1=0"; "-" when failed or empty.
std::string FormatReadingValueField(const Reading& reading);
// The unit field: the primary value's unit with blanks as '_'; "-" when it has none.
std::string FormatReadingUnitField(const Reading& reading);

// The whole line, without the line feed.
std::string FormatReadingLine(const Reading& reading);
// An alarm event's line: "<time> <sensor-key> alarm <low|high|stale> <raised|cleared> <limit>
// <value>" (stale: the timeout and the seconds since the last good reading).
std::string FormatAlarmLine(const AlarmEvent& event);
