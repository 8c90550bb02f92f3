#include "app/program/service_notify.h"

#include "core/utc_time.h"
#include "readings/reading_line.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

void NotifyServiceReady() {
    sd_notify(0, "READY=1\nSTATUS=started; waiting for the first pass");
}

void NotifyPassEnded(const ScanHealth::Pass& pass, std::int64_t endUtcMs) {
    std::string status = "STATUS=pass " + std::to_string(pass.number) + " ended at " +
                         FormatUtcTime(endUtcMs) + ", " +
                         FormatReadingNumber(std::round(pass.seconds * 10) / 10) + " s";
    if (!pass.storeProblem.empty()) {
        status += "; " + pass.storeProblem;
    }
    // One field a line: a line end in a path would start another.
    std::replace(status.begin(), status.end(), '\n', ' ');
    // The status first, so that the line an operator sees is never older than the ping.
    sd_notify(0, (status + "\nWATCHDOG=1").c_str());
}

void NotifyServiceStopping() {
    sd_notify(0, "STOPPING=1\nSTATUS=stopping after the pass in progress");
}
