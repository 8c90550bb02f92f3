// The export formats of readings, for tressel-history and the web view: CSV (RFC 4180: a header,
// CRLF line ends, fields quoted when they hold a comma, quote, CR or LF, quotes doubled) and JSON
// Lines (one object a reading).
// Times are ISO 8601 UTC with milliseconds.
#pragma once

#include "readings/reading.h"

#include <string>

// The fields are the reading schema's (docs/readings.md). CSV columns:
// time,sensor,description,cluster,revision,rom,kind,value,unit,status,reason,values,roms,units
//   value/unit: the primary value; values: name=number joined by ','; roms: the ROMs that
//   answered, joined by ','; units: name=unit joined by ','.
// JSON Lines: the reading's JSON object (ReadingJson), one a line.
std::string CsvHeader();
std::string CsvRow(const Reading& reading);
// CsvRow appended to `out`, for exports of many rows.
void AppendCsvRow(const Reading& reading, std::string* out);
std::string JsonLine(const Reading& reading);

// RFC 4180 quoting of one field.
std::string CsvField(const std::string& text);
// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(const std::string& text);
