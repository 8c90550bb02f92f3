// Millisecond clocks and sleep, with a virtual clock for tests.
//
// The real clock counts from system start. The virtual clock, once switched on, stands still
// until a sleep or OsAdvanceClock moves it, so runs that sleep repeat exactly and take no time.
#pragma once

#include <cstdint>

// Milliseconds since start, 64 bits: the simulated network's schedules run on this.
std::uint64_t OsMilliseconds();

// Milliseconds since start, 32 bits, wrapping (the low 32 bits of OsMilliseconds).
std::uint32_t OsTickCount();

// Sleeps `ms` milliseconds; 0 gives up the rest of the time slice. On the virtual clock it
// advances the clock at once and returns.
void OsSleep(std::uint32_t ms);

// A real-clock sleep of more than 0 ms goes to `wait` instead when one is set: the windows
// install one that waits in their event loop, so they keep answering while a script waits. It
// must return after `ms` milliseconds. Null: a plain sleep again. The virtual clock ignores it.
using OsWaitFn = void (*)(std::uint32_t ms);
void OsSetWaitHook(OsWaitFn wait);
// True while a wait hook is set (the windows are up).
bool OsWaitHookSet();

// Switches the virtual clock on, reading `startMs`. Calling it again restarts it there.
void OsUseVirtualClock(std::uint64_t startMs);

// Back to the real clock.
void OsUseRealClock();

// true while the virtual clock is on.
bool OsVirtualClockOn();

// Moves the virtual clock on by `ms`; does nothing on the real clock.
void OsAdvanceClock(std::uint64_t ms);
