// PLACEHOLDER, to be replaced: the stable names reading.h declares belong to the readings
// library. Until that library is part of the build, the publisher compiles these copies of its
// documented names; publish/CMakeLists.txt drops this file as soon as a `readings` target exists.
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
    return "unknown";
}

const char* ReadingStatusName(ReadingStatus status) {
    return status == ReadingStatus::Ok ? "ok" : "failed";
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
