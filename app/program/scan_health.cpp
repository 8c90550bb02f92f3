#include "app/program/scan_health.h"

#include "readings/reading_line.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds to a tenth, for a reason a person reads.
std::string Tenths(double seconds) {
    return FormatReadingNumber(std::round(seconds * 10) / 10);
}

} // namespace

void ScanHealth::PassEnded(std::string storeProblem, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    last_.seconds = std::chrono::duration<double>(now - lastEnd_).count();
    last_.storeProblem = std::move(storeProblem);
    ++last_.number;
    lastEnd_ = now;
}

ScanHealth::Pass ScanHealth::Last() const {
    const std::lock_guard lock(mutex_);
    return last_;
}

Readiness ScanHealth::Ready(Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    Readiness readiness;
    readiness.passes = last_.number;
    // Passes run back to back, so the scan interval is the time a pass takes.
    readiness.limitSeconds =
        kReadyScanIntervals * std::max(kShortestScanIntervalSeconds, last_.seconds);
    if (last_.number == 0) {
        readiness.reason = "no pass has ended yet";
        return readiness;
    }
    readiness.secondsSinceLastPass = std::chrono::duration<double>(now - lastEnd_).count();
    if (readiness.secondsSinceLastPass > readiness.limitSeconds) {
        readiness.reason = "the last pass ended " + Tenths(readiness.secondsSinceLastPass) +
                           " s ago, more than " + std::to_string(kReadyScanIntervals) +
                           " scan intervals (" + Tenths(last_.seconds) + " s a pass)";
        return readiness;
    }
    if (!last_.storeProblem.empty()) {
        readiness.reason = last_.storeProblem;
        return readiness;
    }
    readiness.ready = true;
    return readiness;
}
