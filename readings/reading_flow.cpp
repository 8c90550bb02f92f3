/*
 * Merges alarm events into each finished pass and hands the result on, first to the store if one
 * is set and then to the consumers. Events from rule changes and from stopping take the same
 * store-first route, one by one, through AlarmChanged.
 */
#include "readings/reading_flow.h"

void ReadingFlow::PassEnded(const ReadingPass& pass) {
    // The pass its consumers get: the scan's with the alarm events in their places.
    ReadingPass withAlarms;
    withAlarms.endedMs = pass.endedMs;
    withAlarms.items.reserve(pass.items.size());
    for (const auto& item : pass.items) {
        withAlarms.items.push_back(item);
        if (const Reading* reading = std::get_if<Reading>(&item)) {
            // `reading` points into the caller's pass, not into withAlarms, so growing that vector
            // cannot leave it dangling.
            for (AlarmEvent& event : alarms_.Accept(*reading)) {
                withAlarms.items.emplace_back(std::move(event));
            }
        }
    }
    // Runs after the loop, once the evaluator has accepted every reading of this pass.
    for (AlarmEvent& event : alarms_.PassEnded(pass.endedMs)) {
        withAlarms.items.emplace_back(std::move(event));
    }
    if (store_ != nullptr) {
        store_->PassEnded(withAlarms);
    }
    consumers_.PassEnded(withAlarms);
}

void ReadingFlow::AlarmChanged(const AlarmEvent& event) {
    if (store_ != nullptr) {
        store_->AlarmChanged(event);
    }
    consumers_.AlarmChanged(event);
}

void ReadingFlow::ApplyAlarmRules(const std::vector<AlarmRule>& rules, std::int64_t timeMs) {
    for (const AlarmEvent& event : alarms_.SetRules(rules, timeMs)) {
        AlarmChanged(event);
    }
}

void ReadingFlow::MonitorStopped(std::int64_t timeMs) {
    for (const AlarmEvent& event : alarms_.MonitorStopped(timeMs)) {
        AlarmChanged(event);
    }
}
