/*
 * Folds finished passes of readings and alarm changes into maps and counters, and hands out copies
 * of them. PassEnded drives the writing side: VisitPass feeds Accept and AlarmChanged, then
 * EndPass closes the pass. Each of these three changes the state in a block that holds mutex_ and
 * publishes after that block, so the event's JSON is built and sent without the lock. View and
 * Sensor copy under the same mutex, so a view never mixes two half-made updates.
 */
#include "web/web_snapshot.h"

#include "readings/export_format.h"
#include "readings/metric_names.h"
#include "readings/reading_line.h"
#include "web/web_reading_json.h"

std::string AlarmEventJson(const AlarmEvent& event) {
    return "{\"time\":" + JsonString(FormatUtcTime(event.timeMs)) +
           ",\"time_ms\":" + std::to_string(event.timeMs) +
           ",\"sensor\":" + JsonString(event.sensorKey) +
           ",\"condition\":" + JsonString(AlarmConditionName(event.condition)) +
           ",\"event\":" + (event.raised ? "\"raised\"" : "\"cleared\"") +
           ",\"limit\":" + FormatReadingNumber(event.limit) +
           ",\"value\":" + FormatReadingNumber(event.value) +
           (event.reason.empty() ? std::string() : ",\"reason\":" + JsonString(event.reason)) + "}";
}

std::string PassJson(std::int64_t timeMs, std::int64_t passes) {
    return "{\"time\":" + JsonString(FormatUtcTime(timeMs)) +
           ",\"time_ms\":" + std::to_string(timeMs) + ",\"passes\":" + std::to_string(passes) + "}";
}

void WebSnapshot::PassEnded(const ReadingPass& pass) {
    VisitPass(
        pass, [this](const Reading& reading) { Accept(reading); },
        [this](const AlarmEvent& event) { AlarmChanged(event); });
    // Must follow the visit: in the first pass, Accept sets the start time that EndPass measures
    // from.
    EndPass(pass.endedMs);
}

void WebSnapshot::Accept(const Reading& reading) {
    {
        std::lock_guard lock(mutex_);
        const auto [found, added] = sensors_.try_emplace(reading.sensorKey);
        SensorState& state = found->second;
        // The new entry is already counted in size(), so the first sensor gets 1; the numbers stay
        // unique because entries are never erased.
        if (added) {
            state.order = static_cast<std::int64_t>(sensors_.size());
        }
        state.last = reading;
        // A failed reading replaces last too, but leaves everGood and lastGoodMs telling of the
        // earlier success.
        if (reading.status == ReadingStatus::Ok) {
            state.everGood = true;
            state.lastGoodMs = reading.timeMs;
        } else {
            ++failedReadings_;
            ++state.failures[FailureReasonWord(reading.reason)];
        }
        if (!passStartKnown_) {
            passStartKnown_ = true;
            passStartMs_ = reading.timeMs;
        }
    }
    if (events_ != nullptr && events_->HasClients()) {
        events_->Publish("reading", WebReadingJson(reading));
    }
}

void WebSnapshot::EndPass(std::int64_t timeMs) {
    std::int64_t passes = 0;
    {
        std::lock_guard lock(mutex_);
        // Copied out under the lock, since the publishing below runs without it.
        passes = ++passes_;
        // A first pass without readings has no start: it counts in passes_ but adds no duration.
        if (passStartKnown_) {
            const double seconds = static_cast<double>(timeMs - passStartMs_) / 1000.0;
            // The program's clock may step back between the two times; a negative duration counts
            // as 0.
            lastPassSeconds_ = seconds < 0 ? 0 : seconds;
            passSecondsSum_ += lastPassSeconds_;
            std::size_t bucket = 0;
            // Bounds are inclusive: 0.3 s and 0.5 s both stop at index 3 (0.5), while 75 s runs
            // past the last bound, 60.
            while (bucket < kPassDurationBuckets.size() &&
                   lastPassSeconds_ > kPassDurationBuckets[bucket]) {
                ++bucket;
            }
            if (bucket < kPassDurationBuckets.size()) {
                ++passBuckets_[bucket];
            } else {
                ++passesOverLastBucket_;
            }
        }
        passStartKnown_ = true;
        passStartMs_ = timeMs;
        lastPassEndMs_ = timeMs;
        // Steady time, so that the age View computes is not shifted by changes to the wall clock.
        lastPassSteady_ = std::chrono::steady_clock::now();
    }
    if (events_ != nullptr && events_->HasClients()) {
        events_->Publish("pass", PassJson(timeMs, passes));
    }
}

void WebSnapshot::AlarmChanged(const AlarmEvent& event) {
    {
        std::lock_guard lock(mutex_);
        const auto key = std::make_pair(event.sensorKey, event.condition);
        if (event.raised) {
            // Raising an alarm that is already active replaces its event, so a sensor and
            // condition have one entry at most.
            active_[key] = ActiveAlarm{event};
        } else {
            active_.erase(key);
        }
        recent_.push_back(event);
        // One event is added per call, so dropping one keeps the bound.
        if (recent_.size() > kRecentAlarms) {
            recent_.pop_front();
        }
    }
    if (events_ != nullptr && events_->HasClients()) {
        events_->Publish("alarm", AlarmEventJson(event));
    }
}

WebSnapshotView WebSnapshot::View() const {
    WebSnapshotView view;
    std::lock_guard lock(mutex_);
    view.sensors.reserve(sensors_.size());
    for (const auto& [key, state] : sensors_) {
        view.sensors.push_back(state);
    }
    for (const auto& [key, alarm] : active_) {
        view.activeAlarms.push_back(alarm);
    }
    view.recentAlarms.assign(recent_.begin(), recent_.end());
    view.passes = passes_;
    view.failedReadings = failedReadings_;
    view.passBuckets = passBuckets_;
    view.passesOverLastBucket = passesOverLastBucket_;
    view.passSecondsSum = passSecondsSum_;
    view.lastPassEndMs = lastPassEndMs_;
    view.lastPassSeconds = lastPassSeconds_;
    // Before the first pass lastPassSteady_ holds no real time, so the view keeps its -1.
    if (passes_ > 0) {
        view.secondsSinceLastPass =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lastPassSteady_)
                .count();
    }
    return view;
}

bool WebSnapshot::Sensor(const std::string& key, SensorState* state) const {
    std::lock_guard lock(mutex_);
    const auto found = sensors_.find(key);
    if (found == sensors_.end()) {
        return false;
    }
    *state = found->second;
    return true;
}
