// One sensor's history moved to another key, for a device replaced by a new one (whose new ROM
// gives its sensor a new key): its readings and alarm events, in one transaction, on a store a
// running monitor may be writing (its pass waits a moment and is written with the next).
#pragma once

#include <cstdint>
#include <string>

struct SensorReplaceResult {
    enum Outcome { Done, Refused, Failed } outcome = Failed;
    std::string why; // one line when not Done
    std::int64_t readingsMoved = 0;
    std::int64_t alarmEventsMoved = 0;
    std::int64_t readingsAtNewKey = 0; // before the move
};

// Moves the history of `oldKey` to `newKey` in the store at `path`. Refused when the two keys
// read different kinds, `oldKey` has no history, or `newKey` has some already (unless `merge`:
// then the new key keeps both). `dryRun` looks and counts without changing anything. Failed
// when the file cannot be opened or written.
SensorReplaceResult ReplaceSensorHistory(const std::string& path, const std::string& oldKey,
                                         const std::string& newKey, bool merge, bool dryRun);
