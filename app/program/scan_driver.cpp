/*
 * Runs the scan cycle tick by tick and tells the caller, by true or false, whether to go on.
 */
#include "app/program/scan_driver.h"

#include "app/program/scan_cycle.h"
#include "platform/os/os_clock.h"

#include <utility>

ScanDriver::ScanDriver(TagTable& table, HideTagWindowFn hideWindow,
                       std::function<bool()> stopRequested, StopRule rule)
    : table_(table), hideWindow_(std::move(hideWindow)), stopRequested_(std::move(stopRequested)),
      rule_(rule) {}

int ScanDriver::IntervalMs() {
    return OsVirtualClockOn() || !ScanTickWaits() ? 0 : kScanIntervalMs;
}

bool ScanDriver::Elapsed() {
    // Between passes a stop takes effect at once; within one, as the rule says.
    if (stopRequested_() && (rule_ == StopRule::AtOnce || ScanState == Discover)) {
        return false;
    }
    // Asked before Tick, which moves ScanState on and could change the answer.
    if (OsVirtualClockOn() && ScanTickWaits()) {
        OsAdvanceClock(kScanIntervalMs);
    }
    return Tick();
}

bool ScanDriver::Tick() {
    if (ScanTick(table_, hideWindow_, sink_) != EndPass) {
        return true;
    }
    ++passesDone_;
    if (passEnded_) {
        passEnded_(passesDone_);
    }
    // The stop is asked for after the callback, so one requested there counts at once. With a
    // limit of 3 the third finished pass gives false; a limit of 0 never ends the run.
    return !(stopRequested_() || (passLimit_ > 0 && passesDone_ >= passLimit_));
}
