// The readings of one real pass of the demo network's scan cycle (no windows, the virtual clock),
// for benchmarks that fill a history store with readings shaped like the program's.
#pragma once

#include "readings/reading.h"

#include <string>
#include <vector>

// `lockFolder` takes the simulated port's lock, so that a running program is not disturbed.
std::vector<Reading> DemoPassReadings(const std::string& lockFolder);
