/*
 * Keeps the set of raised alarms up to date from reading passes and single events, both through
 * Take, which then reports the new count.
 */
#include "app/readview/active_alarms.h"

void ActiveAlarms::PassEnded(const ReadingPass& pass) {
    std::vector<AlarmEvent> events;
    VisitPass(
        pass, [](const Reading&) {}, [&](const AlarmEvent& event) { events.push_back(event); });
    Take(events);
}

void ActiveAlarms::AlarmChanged(const AlarmEvent& event) {
    Take({event});
}

void ActiveAlarms::Take(const std::vector<AlarmEvent>& events) {
    if (events.empty()) {
        return;
    }
    for (const AlarmEvent& event : events) {
        // Keyed by sensor and condition, so a repeated raise counts once and clearing an alarm
        // that is not raised changes nothing.
        const auto alarm = std::make_pair(event.sensorKey, event.condition);
        if (event.raised) {
            raised_.insert(alarm);
        } else {
            raised_.erase(alarm);
        }
    }
    // Called once after the whole batch: one raise and one clear in a pass report an unchanged
    // count, with both events.
    if (changed_) {
        changed_(Count(), events);
    }
}

std::string AlarmCountText(int count) {
    if (count <= 0) {
        return "";
    }
    return std::to_string(count) + (count == 1 ? " alarm" : " alarms");
}
