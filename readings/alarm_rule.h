// What a person asks to be warned about on one sensor: a low and a high limit, each with a
// hysteresis band so a value dithering on a limit does not flap, and an alarm when no good
// reading has come for a while.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct AlarmRule {
    std::string sensorKey;
    std::optional<double> low;  // raised below it; cleared at low + hysteresis or above
    std::optional<double> high; // raised above it; cleared at high - hysteresis or below
    double hysteresis = 0;      // never negative
    std::optional<double> noReadingSeconds; // raised once no good reading came for this long
};

// Why a rule cannot be used, or empty when it can (limits in order, band and timeout positive).
std::string RuleProblem(const AlarmRule& rule);

// The rule for `sensorKey`, or null.
const AlarmRule* FindRule(const std::vector<AlarmRule>& rules, const std::string& sensorKey);
