// SIGTERM and SIGINT for headless mode: the first asks the scan to stop after the pass in
// progress is written; if that takes longer than the grace time, the process ends at once with
// exit status 0 and the pass is dropped (the store's open transaction is simply never committed).
#pragma once

inline constexpr unsigned kStopGraceSeconds = 2;

void InstallStopSignals();
bool StopRequested();
