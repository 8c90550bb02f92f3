// Sensed levels and activity latches of switch channels and coupler branches.
#pragma once

#include "platform/zolt/sim/sim_device.h"

#include <cstdint>

namespace zolt {

// Where the external input shows: a switch channel senses it while its output is off (the
// output transistor pulls the line low when on); a coupler branch senses it while the branch
// is on (a branch that is off reads low).
enum class InputSensed { WhileOutputOff, WhileOutputOn };

// The level the channel senses at `now` (true = high).
bool SensedLevel(const ChannelState& channel, InputSensed sensed, std::uint64_t now);

// Brings the channel's latch up to `now`: any change of its sensed level since the last update,
// also one that has come back, sets the activity latch.
void UpdateChannel(ChannelState& channel, InputSensed sensed, std::uint64_t now);

// Starts the channel's history at `now` with a clear latch.
void ResetChannelHistory(ChannelState& channel, InputSensed sensed, std::uint64_t now);

InputSensed SensedFor(DeviceKind kind);

// Updates both channels of a switch or both branches of a coupler; other kinds are left alone.
void UpdateDeviceChannels(SimDevice& device, std::uint64_t now);

} // namespace zolt
