// A reading: one sensor's outcome in one pass, as data. Every RESULT line a sensor prints also
// yields one reading; a sensor whose script aborted yields one with status Failed and the reason.
// Readings are what the history store keeps, what the readings window shows and what is published.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What each kind is called, writes and announces: one row each in readings/reading_kinds.h. Its
// values are stored by name, never by number; a new kind goes last, and kLastReadingKind with it.
enum class ReadingKind {
    Temperature, // values: "temperature" in °C
    Level,       // values: one per channel of the mask, "channel0".. 1 = HIGH, 0 = LOW
    Activity,    // values: one per channel of the mask, "channel0".. 1 = YES, 0 = NO
    OnList,      // values: "answering" (how many); roms: the ROMs that answered
    Velocity,    // values: "velocity" in the tag's UnitName (e.g. rpm)
    Count,       // values: "count" in the tag's UnitName (e.g. revolutions)
};
inline constexpr ReadingKind kLastReadingKind = ReadingKind::Count;

enum class ReadingStatus {
    Ok,
    Failed, // the script aborted or the sensor's variables were missing; `reason` says why
};

struct ReadingValue {
    std::string name; // stable within a kind: "temperature", "channel0", "velocity", ...
    double value = 0;
    std::string unit; // UTF-8: "°C", "rpm", ""; empty for levels and latches
};

struct Reading {
    std::int64_t timeMs = 0;        // UTC, milliseconds since 1970 (the virtual clock's in tests)
    std::string clusterId;          // the tag's ClusterNum as upper-case hex
    int clusterRev = 0;             // the tag's ClusterRev
    std::string clusterDescription; // the cluster's Description as UTF-8, empty when it has none
    std::string sensorKey;          // stable across runs: see MakeSensorKey (readings/sensor_key.h)
    // The key this sensor had in the earlier, place-based form (FormerSensorKey), so a store, an
    // alarm rule or a retained topic written under it can be moved over; empty when unknown.
    std::string formerKey;
    std::string description; // the sensor's Description, Latin-1 bytes turned into UTF-8
    std::string rom;         // the device's ROM as printed (16 hex digits), empty if none
    ReadingKind kind = ReadingKind::Temperature;
    std::vector<ReadingValue> values; // empty when Failed
    std::vector<std::string> roms;    // OnList: the ROMs that answered, as printed
    ReadingStatus status = ReadingStatus::Ok;
    std::string reason; // Failed: the runner's reason, one line, no line feed
};

// Stable texts for files, lines and payloads: "temperature", "level", "activity", "on-list",
// "velocity", "count"; "ok", "failed".
const char* ReadingKindName(ReadingKind kind);
const char* ReadingStatusName(ReadingStatus status);
// The kind a name of ReadingKindName stands for; false (kind untouched) for any other text.
bool ReadingKindFromName(const std::string& name, ReadingKind* kind);
// The reading's headline value (the first of `values`), for plots, stats and alarms; false when
// the reading has none (failed).
bool PrimaryValue(const Reading& reading, double* value);

// An alarm raised or cleared on a sensor key (limits with hysteresis, or no good reading for a
// while). Alarms are evaluated over readings; the event travels the same stream.
enum class AlarmCondition { Low, High, Stale };
struct AlarmEvent {
    std::int64_t timeMs = 0;
    std::string sensorKey;
    AlarmCondition condition = AlarmCondition::High;
    bool raised = true; // false: cleared
    double limit = 0;   // the limit crossed (Stale: the timeout in seconds)
    double value = 0;   // the value that raised or cleared it (Stale: seconds since the last good)
    // Why it cleared when no reading cleared it (kMonitorStoppedReason); empty otherwise.
    std::string reason = {};
};
// An alarm still raised when the monitor stops is cleared with this reason, so that every place
// that keeps events sees each raise closed before the next start raises it again.
inline constexpr const char* kMonitorStoppedReason = "monitor stopped";
const char* AlarmConditionName(AlarmCondition condition); // "low", "high", "stale"
