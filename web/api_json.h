// The JSON answers of /api/sensors, /api/alarms, /api/outputs and /healthz. Readings are written in
// the schema of the history export's JSON Lines (tressel-history export --format jsonl), so one
// parser reads both.
#pragma once

#include "web/program_gauges.h"
#include "web/web_snapshot.h"

#include <cstdint>
#include <string>

// {"time_ms": now, "sensors": [{"last": READING, "last_good_time_ms": N|null, "alarms": [..]}]},
// the sensors in the order first read; READING is WebReadingJson's.
std::string SensorsJson(const WebSnapshotView& view, std::int64_t nowMs);
// {"active": [EVENT that raised it, ...], "recent": [EVENT, ...] (newest last)}
std::string AlarmsJson(const WebSnapshotView& view);
// {"outputs": [{"output": "remote_write", "state": "delivering", "line": "...", "queued": N,
// "sent_batches": N, "failed_batches": N, "skipped_readings": N, "last_success_ms": N|null}]},
// the pushers started, in the table's order.
std::string OutputsJson(const ProgramGauges& gauges);

// The scan counts as stalled when no pass ended for this long, or for three of its last passes
// if they are longer.
inline constexpr double kStallSeconds = 60;
// {"scan": "running"|"starting"|"stalled", ...}; `healthy` false unless running.
std::string HealthJson(const WebSnapshotView& view, bool* healthy);
