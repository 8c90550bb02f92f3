// The one network of the process. It is loaded at the first session start, from the file that
// ZOLT_NETWORK names or else the built-in demo, and keeps its device state (outputs, latches,
// conversions) until the process ends or a test installs another.
#pragma once

#include "platform/zolt/sim/sim_network.h"

#include <cstdint>

namespace zolt {

// The network, loading it on first use. Null when loading failed; the reason was then written
// once to stderr, and later calls give null again without a new message.
SimNetwork* CurrentNetwork();

// The network if it is loaded, without loading it.
SimNetwork* LoadedNetwork();

// Makes `network` the current one, its time 0 being now.
void InstallNetwork(SimNetwork&& network);

// Drops the network; the next CurrentNetwork loads again.
void ForgetNetwork();

// Changes whenever the network is installed or dropped, so sessions can drop what referred to
// the old one (selection, search, open files).
std::uint32_t NetworkGeneration();

} // namespace zolt
