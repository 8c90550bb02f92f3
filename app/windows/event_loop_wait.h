// Waiting without freezing the windows: a script's delay runs the event loop until its time is
// up, rather than blocking the thread. The scan timer is off during its tick, so no tick starts
// inside the wait; the scan's order and texts are those of a plain sleep.
#pragma once

#include <cstdint>

// Returns after `ms` milliseconds of real time, serving window events meanwhile.
void WaitInEventLoop(std::uint32_t ms);

// Makes the platform's real-clock sleeps wait in the event loop (off again with false).
void WaitInEventLoopForSleeps(bool on);
