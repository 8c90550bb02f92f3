/*
 * Checks whether a rule can be used, stopping at the first problem, and finds a key's rule by a
 * linear search.
 */
#include "readings/alarm_rule.h"

#include <cmath>

std::string RuleProblem(const AlarmRule& rule) {
    if (rule.sensorKey.empty()) {
        return "an alarm needs a sensor key";
    }
    // Comes before the order check, which a NaN limit would pass because its comparisons are
    // false.
    for (const auto& limit : {rule.low, rule.high}) {
        if (limit && !std::isfinite(*limit)) {
            return "a limit must be a finite number";
        }
    }
    if (rule.low && rule.high && *rule.low >= *rule.high) {
        return "the low limit must be below the high limit";
    }
    if (!std::isfinite(rule.hysteresis) || rule.hysteresis < 0) {
        return "the hysteresis must be zero or more";
    }
    if (rule.noReadingSeconds &&
        (!std::isfinite(*rule.noReadingSeconds) || *rule.noReadingSeconds <= 0)) {
        return "the no-reading time must be more than 0 seconds";
    }
    return {};
}

const AlarmRule* FindRule(const std::vector<AlarmRule>& rules, const std::string& sensorKey) {
    for (const AlarmRule& rule : rules) {
        if (rule.sensorKey == sensorKey) {
            // Points into the caller's vector, so it holds only until that vector changes.
            return &rule;
        }
    }
    return nullptr;
}
