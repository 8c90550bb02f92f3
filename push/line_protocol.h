// The InfluxDB line protocol, one line per reading:
//   measurement: the reading's kind ("temperature", "count", "on-list" ...)
//   tags:        sensor (the sensor key), tag (the tag's cluster number), rom, description;
//                an empty one is left out
//   fields:      each value under its name ("temperature", "channel0" ...), and status
//                ("ok" or "failed") as a text field, so a failed reading is a point too
//   time:        the reading's time in nanoseconds
#pragma once

#include "push/push_format.h"
#include "readings/reading.h"

// One reading's line, without the line feed.
std::string LineProtocolLine(const Reading& reading);
// The lines of `readings`, each ended by a line feed.
std::string LineProtocolBody(const std::vector<StoredReading>& readings, std::size_t* points);

const PushFormat& InfluxFormat();
