/*
 * Keeps one state per sensor key and compares it with the rules so that only changes are reported:
 * an event is made when a flag flips, not while it stays set. Accept drives the limit flags from
 * readings, and PassEnded raises the no-reading flag, which Accept lowers again on a good reading.
 * Both use the last good time in the same map, so a pass's readings must be accepted before its
 * PassEnded call. SetRules and MonitorStopped lower flags without any reading. Nothing here locks,
 * so use from several threads needs a lock outside.
 */
#include "readings/alarm_evaluator.h"

#include <cstdio>
#include <utility>

namespace {

AlarmEvent MakeEvent(std::int64_t timeMs, const std::string& key, AlarmCondition condition,
                     bool raised, double limit, double value) {
    AlarmEvent event;
    event.timeMs = timeMs;
    event.sensorKey = key;
    event.condition = condition;
    event.raised = raised;
    event.limit = limit;
    event.value = value;
    return event;
}

// 1500 ms gives 1.5; the result is negative when toMs is the earlier time.
double SecondsBetween(std::int64_t fromMs, std::int64_t toMs) {
    return static_cast<double>(toMs - fromMs) / 1000.0;
}

} // namespace

AlarmEvaluator::AlarmEvaluator(std::vector<AlarmRule> rules)
    : rules_(std::move(rules)), noteReport_([](const std::string& line) {
          std::fprintf(stderr, "tressel-sensor: %s\n", line.c_str());
      }) {}

// Accept calls this after FindRule found nothing for the new key. Changing the rule's key in place
// makes later lookups succeed, so the note is not repeated unless SetRules brings the former key
// back. The returned pointer points into rules_ and is good only until the rules are replaced.
const AlarmRule* AlarmEvaluator::AdoptFormerKeyRule(const Reading& reading) {
    if (reading.formerKey.empty() || reading.formerKey == reading.sensorKey) {
        return nullptr;
    }
    for (AlarmRule& rule : rules_) {
        if (rule.sensorKey != reading.formerKey) {
            continue;
        }
        rule.sensorKey = reading.sensorKey;
        // The state moves with the rule, so an alarm raised under the former key is not raised a
        // second time and its clearing goes out under the new key. Inserting into a std::map
        // leaves the iterator valid, so erasing through it afterwards works.
        const auto old = states_.find(reading.formerKey);
        if (old != states_.end()) {
            states_[reading.sensorKey] = old->second;
            states_.erase(old);
        }
        // SetNoteReport may have stored an empty function, and calling that would throw.
        if (noteReport_) {
            noteReport_("alarm rule for sensor '" + reading.formerKey + "' now follows its key '" +
                        reading.sensorKey + "': write that key in the alarms file");
        }
        return &rule;
    }
    return nullptr;
}

// Makes a default state for a key not seen before. References into a std::map survive later
// insertions, so a caller may hold one while other keys are added.
AlarmEvaluator::KeyState& AlarmEvaluator::StateOf(const std::string& sensorKey) {
    return states_[sensorKey];
}

std::vector<AlarmEvent> AlarmEvaluator::SetRules(std::vector<AlarmRule> rules,
                                                 std::int64_t timeMs) {
    rules_ = std::move(rules);
    std::vector<AlarmEvent> events;
    // Walks the states, not the rules, because an alarm whose rule was dropped is known only here.
    // Only a missing condition lowers a flag: when low moves from 5 to 3, a raised low alarm stays
    // until Accept sees a good value of at least 3 plus the hysteresis.
    for (auto& [key, state] : states_) {
        const AlarmRule* rule = FindRule(rules_, key);
        if (state.low && (rule == nullptr || !rule->low)) {
            state.low = false;
            events.push_back(MakeEvent(timeMs, key, AlarmCondition::Low, false, 0, 0));
        }
        if (state.high && (rule == nullptr || !rule->high)) {
            state.high = false;
            events.push_back(MakeEvent(timeMs, key, AlarmCondition::High, false, 0, 0));
        }
        if (state.stale && (rule == nullptr || !rule->noReadingSeconds)) {
            state.stale = false;
            events.push_back(MakeEvent(timeMs, key, AlarmCondition::Stale, false, 0, 0));
        }
    }
    return events;
}

std::vector<AlarmEvent> AlarmEvaluator::Accept(const Reading& reading) {
    std::vector<AlarmEvent> events;
    const AlarmRule* rule = FindRule(rules_, reading.sensorKey);
    if (rule == nullptr) {
        rule = AdoptFormerKeyRule(reading);
    }
    KeyState& state = StateOf(reading.sensorKey);
    const bool good = reading.status == ReadingStatus::Ok && !reading.values.empty();
    // The last good time stays as it was too, so the quiet time PassEnded measures goes on growing
    // through failed readings.
    if (!good) {
        return events; // a failed reading neither raises nor clears a limit: it is no value
    }
    const double value = reading.values.front().value;
    const std::int64_t previousGoodMs = state.lastGoodMs;
    state.seenGood = true;
    state.lastGoodMs = reading.timeMs;
    state.lastGoodValue = value;
    // The state is updated even without a rule, so a rule added later through SetRules counts its
    // quiet time from the last good reading.
    if (rule == nullptr) {
        return events;
    }
    const std::string& key = reading.sensorKey;
    // With low 5 and hysteresis 0.5, 5.0 raises nothing, 4.9 raises, 5.2 changes nothing and 5.5
    // clears. A NaN fails each comparison, so it neither raises nor clears.
    if (rule->low) {
        const double low = *rule->low;
        if (!state.low && value < low) {
            state.low = true;
            events.push_back(MakeEvent(reading.timeMs, key, AlarmCondition::Low, true, low, value));
        } else if (state.low && value >= low + rule->hysteresis) {
            state.low = false;
            events.push_back(
                MakeEvent(reading.timeMs, key, AlarmCondition::Low, false, low, value));
        }
    }
    // The mirror of low: with high 30 and hysteresis 2, 30.5 raises, 29 keeps the alarm and 28
    // clears it.
    if (rule->high) {
        const double high = *rule->high;
        if (!state.high && value > high) {
            state.high = true;
            events.push_back(
                MakeEvent(reading.timeMs, key, AlarmCondition::High, true, high, value));
        } else if (state.high && value <= high - rule->hysteresis) {
            state.high = false;
            events.push_back(
                MakeEvent(reading.timeMs, key, AlarmCondition::High, false, high, value));
        }
    }
    if (state.stale) {
        state.stale = false;
        events.push_back(MakeEvent(reading.timeMs, key, AlarmCondition::Stale, false,
                                   rule->noReadingSeconds.value_or(0),
                                   SecondsBetween(previousGoodMs, reading.timeMs)));
    }
    return events;
}

std::vector<AlarmEvent> AlarmEvaluator::PassEnded(std::int64_t timeMs) {
    if (!sawPassEnd_) {
        sawPassEnd_ = true;
        firstPassEndMs_ = timeMs;
    }
    std::vector<AlarmEvent> events;
    // Walks the rules, not the states, so a sensor that has never delivered anything can still
    // raise.
    for (const AlarmRule& rule : rules_) {
        if (!rule.noReadingSeconds) {
            continue;
        }
        KeyState& state = StateOf(rule.sensorKey);
        // With a 60 second limit and a first pass end at 10000 ms, a sensor never seen good is
        // quiet for 59 seconds at 69000 ms, which does nothing, and for 60 at 70000 ms, which
        // raises.
        const std::int64_t sinceMs = state.seenGood ? state.lastGoodMs : firstPassEndMs_;
        const double quiet = SecondsBetween(sinceMs, timeMs);
        if (!state.stale && quiet >= *rule.noReadingSeconds) {
            state.stale = true;
            events.push_back(MakeEvent(timeMs, rule.sensorKey, AlarmCondition::Stale, true,
                                       *rule.noReadingSeconds, quiet));
        }
    }
    return events;
}

// Each flag is lowered as its event is made, so a second call gives no events. The last good times
// and the first pass end are kept.
std::vector<AlarmEvent> AlarmEvaluator::MonitorStopped(std::int64_t timeMs) {
    std::vector<AlarmEvent> events;
    const auto stopped = [&](const std::string& key, AlarmCondition condition, double limit,
                             double value) {
        AlarmEvent event = MakeEvent(timeMs, key, condition, false, limit, value);
        event.reason = kMonitorStoppedReason;
        events.push_back(std::move(event));
    };
    for (auto& [key, state] : states_) {
        const AlarmRule* rule = FindRule(rules_, key);
        if (state.low) {
            state.low = false;
            stopped(key, AlarmCondition::Low, rule && rule->low ? *rule->low : 0,
                    state.lastGoodValue);
        }
        if (state.high) {
            state.high = false;
            stopped(key, AlarmCondition::High, rule && rule->high ? *rule->high : 0,
                    state.lastGoodValue);
        }
        if (state.stale) {
            state.stale = false;
            // The same starting point as in PassEnded, so the seconds reported here continue those
            // of the raising event.
            const std::int64_t sinceMs = state.seenGood ? state.lastGoodMs : firstPassEndMs_;
            stopped(key, AlarmCondition::Stale,
                    rule && rule->noReadingSeconds ? *rule->noReadingSeconds : 0,
                    SecondsBetween(sinceMs, timeMs));
        }
    }
    return events;
}

bool AlarmEvaluator::IsRaised(const std::string& sensorKey, AlarmCondition condition) const {
    // Looked up with find and not StateOf, because asking must not add a state for an unknown key.
    const auto found = states_.find(sensorKey);
    if (found == states_.end()) {
        return false;
    }
    switch (condition) {
    case AlarmCondition::Low:
        return found->second.low;
    case AlarmCondition::High:
        return found->second.high;
    case AlarmCondition::Stale:
        return found->second.stale;
    }
    return false;
}
