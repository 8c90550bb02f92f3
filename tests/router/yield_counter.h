// Counts the calls to sched_yield made by this test program: the program's own code links
// against the definition in yield_counter.cpp, which counts and then gives up the time slice as
// the C library's would.
#pragma once

int YieldsSoFar();
