/*
 * Translates between the reading enums and their stable texts, and picks a reading's headline
 * value; kind names come from the ReadingKinds table in both directions.
 */
#include "readings/reading.h"

#include "readings/reading_kinds.h"

#include <cstddef>

const char* ReadingKindName(ReadingKind kind) {
    const auto rows = ReadingKinds();
    // The enum value is used as the row index, so the table must keep the enum's order.
    const auto index = static_cast<std::size_t>(kind);
    return index < rows.size() ? rows[index].name : "unknown";
}

const char* ReadingStatusName(ReadingStatus status) {
    return status == ReadingStatus::Ok ? "ok" : "failed";
}

bool PrimaryValue(const Reading& reading, double* value) {
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return false;
    }
    // A null `value` is allowed when the caller only asks whether there is one.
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
    for (const ReadingKindRow& row : ReadingKinds()) {
        if (name == row.name) {
            *kind = row.kind;
            return true;
        }
    }
    return false;
}
