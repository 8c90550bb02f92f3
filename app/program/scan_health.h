// What an operator's checks ask of a running scan: when the last pass ended, how long a pass
// takes, and whether the history store took the last one. Told by the scan driver's pass ends
// (the scan's thread), read by /readyz and the systemd status (any thread).
#pragma once

#include "web/readiness.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

// The scan interval counts as at least this long: a pass on the virtual clock or a network of a
// device or two takes a few milliseconds, and a check should not flap on the scheduler's noise.
inline constexpr double kShortestScanIntervalSeconds = 1.0;
// Ready while the last pass ended within this many scan intervals.
inline constexpr int kReadyScanIntervals = 3;
// The scan interval is the median time of this many last passes: one pass that hung for a while
// and then ended does not stretch the next check.
inline constexpr std::size_t kIntervalPasses = 5;

class ScanHealth {
  public:
    using Clock = std::chrono::steady_clock;

    struct Pass {
        long long number = 0;     // passes ended in this run; 0: none yet
        double seconds = 0;       // how long the last pass took (from the previous one's end)
        std::string storeProblem; // why the store did not take the last pass; empty when it did
    };

    // The scan starts now (the first pass is timed from here).
    explicit ScanHealth(Clock::time_point start = Clock::now()) : lastEnd_(start) {}

    // A pass has ended at `now`; `storeProblem` empty when the store took it (or there is none).
    void PassEnded(std::string storeProblem, Clock::time_point now = Clock::now());
    Pass Last() const;
    Readiness Ready(Clock::time_point now = Clock::now()) const;

  private:
    double IntervalSeconds() const; // under the lock

    mutable std::mutex mutex_;
    Clock::time_point lastEnd_;
    Pass last_;
    std::array<double, kIntervalPasses> recentSeconds_{}; // the last passes' times, a ring
    std::size_t recentCount_ = 0;
};
