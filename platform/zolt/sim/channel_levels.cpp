/*
 * Works out the level a channel's input shows and latches activity when that input changes. Each
 * update compares the input with the change count and level the previous call stored. An update
 * only ever sets the latch; the reset clears it and takes the present state as the new baseline.
 */
#include "platform/zolt/sim/channel_levels.h"

#include "platform/zolt/sim/value_schedule.h"

namespace zolt {

namespace {

bool InputVisible(const ChannelState& channel, InputSensed sensed) {
    return sensed == InputSensed::WhileOutputOff ? !channel.outputOn : channel.outputOn;
}

} // namespace

bool SensedLevel(const ChannelState& channel, InputSensed sensed, std::uint64_t now) {
    return InputVisible(channel, sensed) && !channel.shorted &&
           StepValueAt(channel.input, now) >= 0.5;
}

void UpdateChannel(ChannelState& channel, InputSensed sensed, std::uint64_t now) {
    const std::uint64_t changes = StepChangeCount(channel.input, now);
    // The count catches a pulse the level misses: an input going 0, 1, 0 between two calls reads
    // low both times.
    if (InputVisible(channel, sensed) && changes != channel.lastInputChanges) {
        channel.activity = true;
    }
    // Stored even while the input is hidden, so changes made then do not count once it is visible.
    channel.lastInputChanges = changes;
    const bool level = SensedLevel(channel, sensed, now);
    if (level != channel.lastLevel) {
        channel.activity = true;
    }
    channel.lastLevel = level;
}

void ResetChannelHistory(ChannelState& channel, InputSensed sensed, std::uint64_t now) {
    channel.lastInputChanges = StepChangeCount(channel.input, now);
    channel.lastLevel = SensedLevel(channel, sensed, now);
    channel.activity = false;
}

InputSensed SensedFor(DeviceKind kind) {
    return kind == DeviceKind::Coupler ? InputSensed::WhileOutputOn : InputSensed::WhileOutputOff;
}

// Devices of other kinds are left untouched.
void UpdateDeviceChannels(SimDevice& device, std::uint64_t now) {
    if (device.kind == DeviceKind::Switch) {
        for (ChannelState& channel : device.switcher.channels) {
            UpdateChannel(channel, InputSensed::WhileOutputOff, now);
        }
    } else if (device.kind == DeviceKind::Coupler) {
        for (ChannelState& branch : device.coupler.branches) {
            UpdateChannel(branch, InputSensed::WhileOutputOn, now);
        }
    }
}

} // namespace zolt
