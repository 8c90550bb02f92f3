// What the history store holds, as samples (through tressel-history export), and how it compares
// with what a receiver holds: for the pushers' tests and benchmarks.
#pragma once

#include "tests/push/test_receiver.h"

#include <string>
#include <vector>

// The samples the store's readings make: a good reading's values, each at the reading's time,
// a per-channel reading's under their channels; sorted. `exportError` gets the tool's error
// output when it failed ("" when it ran).
std::vector<HeldSample> StoredSamples(const std::string& historyTool, const std::string& history,
                                      const ScratchFolder& folder, std::string* exportError);

// What the receiver holds, once it holds as many as `expected` (bounded wait), sorted.
std::vector<HeldSample> HeldOnceComplete(const TestReceiver& receiver, std::size_t expected,
                                         int seconds = 40);

// What one side has that the other has not (both sorted), a few of each, and a sample held
// with another value: empty when they agree.
std::string SampleDifference(const std::vector<HeldSample>& held,
                             const std::vector<HeldSample>& stored);
