/*
 * Buffers a pass in pass_, readings and alarm events mixed in order of arrival, and replays it to
 * each receiver when the pass ends.
 */
#include "readings/reading_flow.h"

void ReadingFlow::Accept(const Reading& reading) {
    pass_.emplace_back(reading);
    for (AlarmEvent& event : alarms_.Accept(reading)) {
        pass_.emplace_back(std::move(event));
    }
}

void ReadingFlow::PassEnded(std::int64_t timeMs) {
    // These events must be added before any delivery, or they would miss the pass they belong to.
    for (AlarmEvent& event : alarms_.PassEnded(timeMs)) {
        pass_.emplace_back(std::move(event));
    }
    if (store_ != nullptr) {
        Deliver(*store_, timeMs);
    }
    Deliver(consumers_, timeMs);
    // Without this the next pass would deliver these items again.
    pass_.clear();
}

// Goes straight to the receivers and leaves pass_ untouched, so it can overtake readings still
// buffered.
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

void ReadingFlow::Deliver(ReadingSink& sink, std::int64_t timeMs) const {
    for (const auto& item : pass_) {
        if (const Reading* reading = std::get_if<Reading>(&item)) {
            sink.Accept(*reading);
        } else {
            sink.AlarmChanged(std::get<AlarmEvent>(item));
        }
    }
    sink.PassEnded(timeMs);
}
