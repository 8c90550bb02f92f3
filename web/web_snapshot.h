// What the web view knows of this run, kept by the web view itself: it is one of the program's
// reading sinks. Each reading, alarm and pass end updates the snapshot under a lock (a few map
// updates on the scan's thread) and goes to the event stream; the server's threads copy the
// snapshot when they answer, so a request never holds up the scan.
#pragma once

#include "readings/reading_sink.h"
#include "web/event_stream.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The pass duration histogram's upper bounds, in seconds (the +Inf bucket follows).
inline constexpr std::array<double, 10> kPassDurationBuckets = {0.05, 0.1, 0.25, 0.5, 1,
                                                                2.5,  5,   10,   30,  60};
// Alarm events kept for /api/alarms' "recent".
inline constexpr std::size_t kRecentAlarms = 100;

struct SensorState {
    Reading last;
    bool everGood = false;
    std::int64_t lastGoodMs = 0;
    // Failed readings of this run by the word of their reason (FailureReasonWord).
    std::map<std::string, std::int64_t> failures;
    std::int64_t order = 0; // 1 for the first sensor read in this run: the tags' walk order
};

struct ActiveAlarm {
    AlarmEvent raised; // the event that raised it
};

struct WebSnapshotView {
    std::vector<SensorState> sensors; // sorted by key
    std::vector<ActiveAlarm> activeAlarms;
    std::vector<AlarmEvent> recentAlarms; // oldest first
    std::int64_t passes = 0;
    std::int64_t failedReadings = 0;
    std::array<std::int64_t, kPassDurationBuckets.size()> passBuckets{}; // not cumulative
    std::int64_t passesOverLastBucket = 0;
    double passSecondsSum = 0;
    std::int64_t lastPassEndMs = 0;   // the program's clock
    double secondsSinceLastPass = -1; // the real time since; -1 before the first pass
    double lastPassSeconds = 0;
};

class WebSnapshot : public ReadingSink {
  public:
    explicit WebSnapshot(EventStream* events = nullptr) : events_(events) {}

    // The pass lasted from the previous pass end (the passes run back to back) to its end; the
    // first pass counts from the first reading seen.
    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

    WebSnapshotView View() const;
    // One sensor's state; false when no reading of it came yet.
    bool Sensor(const std::string& key, SensorState* state) const;

  private:
    void Accept(const Reading& reading);
    void EndPass(std::int64_t timeMs);

    mutable std::mutex mutex_;
    EventStream* events_;
    std::map<std::string, SensorState> sensors_;
    std::map<std::pair<std::string, AlarmCondition>, ActiveAlarm> active_;
    std::deque<AlarmEvent> recent_;
    std::int64_t passes_ = 0;
    std::int64_t failedReadings_ = 0;
    std::array<std::int64_t, kPassDurationBuckets.size()> passBuckets_{};
    std::int64_t passesOverLastBucket_ = 0;
    double passSecondsSum_ = 0;
    double lastPassSeconds_ = 0;
    bool passStartKnown_ = false;
    std::int64_t passStartMs_ = 0;
    std::int64_t lastPassEndMs_ = 0;
    std::chrono::steady_clock::time_point lastPassSteady_{};
};

// The JSON texts the snapshot's events carry (and the API answers with).
std::string AlarmEventJson(const AlarmEvent& event);
std::string PassJson(std::int64_t timeMs, std::int64_t passes);
