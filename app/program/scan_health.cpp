/*
 * Records the end of each scan pass and judges from the recent ones whether the scan keeps up.
 * PassEnded changes the shared state under the mutex, and Last and Ready take the same mutex, so a
 * reader sees a whole pass and not half of one. Ready compares the age of the last pass with a
 * limit that follows the median pass time.
 */
#include "app/program/scan_health.h"

#include "readings/reading_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // Indexed by the count before this pass is added: the first five passes fill slots 0 to 4, the
    // sixth overwrites slot 0. The first recentCount_ slots are therefore always the filled ones.
    recentSeconds_[static_cast<std::size_t>(last_.number) % kIntervalPasses] = last_.seconds;
    recentCount_ = std::min(recentCount_ + 1, kIntervalPasses);
    ++last_.number;
    lastEnd_ = now;
}

double ScanHealth::IntervalSeconds() const {
    std::vector<double> sorted(recentSeconds_.begin(),
                               recentSeconds_.begin() + static_cast<std::ptrdiff_t>(recentCount_));
    std::sort(sorted.begin(), sorted.end());
    // An even count takes the lower middle: 2, 2, 4 and 30 give 2.
    const double median = sorted.empty() ? 0 : sorted[(sorted.size() - 1) / 2];
    return std::max(kShortestScanIntervalSeconds, median);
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
    const double interval = IntervalSeconds();
    // Set before the first return too: with no pass timed the interval is 1 s, so the limit reads
    // 3 s.
    readiness.limitSeconds = kReadyScanIntervals * interval;
    if (last_.number == 0) {
        readiness.reason = "no pass has ended yet";
        return readiness;
    }
    readiness.secondsSinceLastPass = std::chrono::duration<double>(now - lastEnd_).count();
    if (readiness.secondsSinceLastPass > readiness.limitSeconds) {
        readiness.reason = "the last pass ended " + Tenths(readiness.secondsSinceLastPass) +
                           " s ago, more than " + std::to_string(kReadyScanIntervals) +
                           " scan intervals (" + Tenths(interval) + " s a pass)";
        return readiness;
    }
    if (!last_.storeProblem.empty()) {
        readiness.reason = last_.storeProblem;
        return readiness;
    }
    readiness.ready = true;
    return readiness;
}
