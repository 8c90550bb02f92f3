/*
 * Maps the reading enums to their stable texts and back, and picks a reading's headline value. The
 * name functions return string literals, so callers have nothing to free.
 */
#include "readings/reading.h"

const char* ReadingKindName(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::Temperature:
        return "temperature";
    case ReadingKind::Level:
        return "level";
    case ReadingKind::Activity:
        return "activity";
    case ReadingKind::OnList:
        return "on-list";
    case ReadingKind::Velocity:
        return "velocity";
    case ReadingKind::Count:
        return "count";
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return "unknown";
}

const char* ReadingStatusName(ReadingStatus status) {
    return status == ReadingStatus::Ok ? "ok" : "failed";
}

bool PrimaryValue(const Reading& reading, double* value) {
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return false;
    }
    // Passing null asks only whether there is a headline value.
    if (value != nullptr) {
        *value = reading.values.front().value;
    }
    return true;
}

const char* AlarmConditionName(AlarmCondition condition) {
    switch (condition) {
    case AlarmCondition::Low:
        return "low";
    case AlarmCondition::High:
        return "high";
    case AlarmCondition::Stale:
        return "stale";
    }
    return "unknown";
}

bool ReadingKindFromName(const std::string& name, ReadingKind* kind) {
    // Searching through ReadingKindName keeps one table of names for both directions; a kind left
    // out of kAllReadingKinds could be written but not read back.
    for (ReadingKind k : kAllReadingKinds) {
        if (name == ReadingKindName(k)) {
            *kind = k;
            return true;
        }
    }
    return false;
}
