// Turns readings into alarm events by the rules: a limit alarm is raised when a good reading's
// headline value passes a limit and cleared only once it is back inside by the hysteresis; the
// no-reading alarm is checked at each pass end and cleared by the next good reading.
#pragma once

#include "readings/alarm_rule.h"
#include "readings/reading.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class AlarmEvaluator {
  public:
    // A one-line note for the person who keeps the rules; by default it goes to stderr.
    using NoteReport = std::function<void(const std::string&)>;

    explicit AlarmEvaluator(std::vector<AlarmRule> rules = {});
    void SetNoteReport(NoteReport report) { noteReport_ = std::move(report); }

    // New rules; alarms of keys or conditions the new rules no longer have are cleared (the
    // events say so), others stay as they are.
    std::vector<AlarmEvent> SetRules(std::vector<AlarmRule> rules, std::int64_t timeMs);
    const std::vector<AlarmRule>& Rules() const { return rules_; }

    // The events one reading causes, in the order low, high, no-reading.
    std::vector<AlarmEvent> Accept(const Reading& reading);
    // The no-reading alarms due at the pass end `timeMs`. A sensor never seen good counts from
    // the first pass end the evaluator saw.
    std::vector<AlarmEvent> PassEnded(std::int64_t timeMs);

    // The monitor stops at `timeMs`: every alarm raised now is cleared, with the reason
    // kMonitorStoppedReason, the rule's limit and the last value (Stale: the seconds without a
    // good reading). Nothing is carried over to the next start, which raises afresh what is
    // still out of bounds then.
    std::vector<AlarmEvent> MonitorStopped(std::int64_t timeMs);

    // Whether `condition` is raised on `sensorKey` now.
    bool IsRaised(const std::string& sensorKey, AlarmCondition condition) const;

  private:
    struct KeyState {
        bool low = false;
        bool high = false;
        bool stale = false;
        bool seenGood = false;
        std::int64_t lastGoodMs = 0;
        double lastGoodValue = 0;
    };
    KeyState& StateOf(const std::string& sensorKey);
    // A rule still written under the reading's former key (readings/sensor_key.h) is taken over
    // by its key, once, with a note naming the key to write; null when there is none.
    const AlarmRule* AdoptFormerKeyRule(const Reading& reading);

    std::vector<AlarmRule> rules_;
    std::map<std::string, KeyState> states_;
    bool sawPassEnd_ = false;
    std::int64_t firstPassEndMs_ = 0;
    NoteReport noteReport_;
};
