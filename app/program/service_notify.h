// What the service tells systemd (sd_notify) when it runs as a Type=notify unit: ready once the
// start-up checks passed, then after every pass a watchdog ping and the pass as its status, so a
// bus that hangs a pass stops the pings and systemd restarts the service. Without systemd (no
// NOTIFY_SOCKET) each call does nothing.
#pragma once

#include "app/program/scan_health.h"

#include <cstdint>

void NotifyServiceReady();
// "pass N ended at TIME, S s" (and the store's problem, if any), and WATCHDOG=1.
void NotifyPassEnded(const ScanHealth::Pass& pass, std::int64_t endUtcMs);
void NotifyServiceStopping();
