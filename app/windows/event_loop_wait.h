// Waiting without freezing the windows: a script's delay runs the event loop until its time is
// up, rather than blocking the thread. The scan timer is off during its tick, so no tick starts
// inside the wait; the scan's order and texts are those of a plain sleep.
#pragma once

#include <chrono>
#include <cstdint>

// Serving the windows (text layout, painting) costs a hundred times more than producing a line,
// and a script sends its short texts in bursts; served at most this often, the windows still
// follow every change a person could see.
inline constexpr auto kEventServiceInterval = std::chrono::milliseconds(10);

// Serves the pending window events, unless an output call or a wait served them less than the
// service interval ago. Real time, not the program's clock: on the virtual clock time may stand
// still for a whole pass.
void ServeEventsWhenDue();

// Returns after `ms` milliseconds of real time, serving window events meanwhile (at most once in
// the service interval).
void WaitInEventLoop(std::uint32_t ms);

// Makes the platform's real-clock sleeps wait in the event loop (off again with false).
void WaitInEventLoopForSleeps(bool on);
