#include "platform/zolt/sim/switch_device.h"

#include "platform/zolt/sim/channel_levels.h"

namespace zolt {

namespace {

enum Phase {
    kCommand = kPhaseCommand,
    kAccessControl1,
    kAccessControl2,
    kWriteAddressLow,
    kWriteAddressHigh,
    kWriteData,
    kAnswering = kPhaseAnswering,
    kSilent = kPhaseSilent
};

constexpr std::uint8_t kChannelAccess = 0xF5;
constexpr std::uint8_t kWriteStatus = 0x55;
constexpr std::uint8_t kResetActivityBit = 0x80;
constexpr std::uint8_t kAccessControlBase = 0x55; // control byte 1 without the reset bit
constexpr std::uint16_t kStatusAddress = 0x0007;
constexpr std::uint8_t kProtectedMask = 0x1F;

void AnswerChannelAccess(SimDevice& device, DeviceTransaction& transaction, std::uint64_t now) {
    UpdateDeviceChannels(device, now);
    const std::uint8_t info = SwitchInfoByte(device);
    // Eight samples of channel 0's sensed level.
    const std::uint8_t data = device.switcher.channels[0].lastLevel ? 0xFF : 0x00;
    const std::uint8_t answer[2] = {info, data};
    QueueAnswerWithCrc16(transaction, answer, 2);
    // The info byte reports the latches as they were; the reset takes effect after it.
    if ((transaction.command[1] & kResetActivityBit) != 0) {
        for (ChannelState& channel : device.switcher.channels) {
            channel.activity = false;
        }
    }
}

void ApplyStatusWrite(SimDevice& device, std::uint8_t data, std::uint64_t now) {
    SwitchState& state = device.switcher;
    // This update runs under the old outputs and the one at the end under the new ones, so time
    // before the write is not judged by the new output state.
    UpdateDeviceChannels(device, now);
    // A 0 bit turns an output on. Data 0x5F has bit 5 clear and bit 6 set: channel 0 goes on,
    // channel 1 off, and the protected bits stay as they are.
    state.channels[0].outputOn = (data & 0x20) == 0;
    state.channels[1].outputOn = (data & 0x40) == 0;
    // A 1 leaves a protected bit as it is; a 0 programs it for good.
    state.protectedBits = static_cast<std::uint8_t>(state.protectedBits & (data | ~kProtectedMask));
    UpdateDeviceChannels(device, now);
}

} // namespace

// Uses the levels and latches of the last update, so callers update the channels first. Both
// outputs off, both levels high, no latch set and no external supply give 0x40 + 0x03 + 0x0C =
// 0x4F.
std::uint8_t SwitchInfoByte(const SimDevice& device) {
    const SwitchState& state = device.switcher;
    std::uint8_t info = 0x40; // two channels
    for (int c = 0; c < 2; ++c) {
        const ChannelState& channel = state.channels[c];
        if (!channel.outputOn) {
            info |= static_cast<std::uint8_t>(1 << c);
        }
        if (channel.lastLevel) {
            info |= static_cast<std::uint8_t>(4 << c);
        }
        if (channel.activity) {
            info |= static_cast<std::uint8_t>(16 << c);
        }
    }
    if (state.externalSupply) {
        info |= 0x80;
    }
    return info;
}

int SwitchByte(SimDevice& device, DeviceTransaction& transaction, std::uint8_t master,
               const ByteContext& context) {
    switch (transaction.phase) {
    case kCommand:
        AddCommandByte(transaction, master);
        transaction.phase = master == kChannelAccess ? kAccessControl1
                            : master == kWriteStatus ? kWriteAddressLow
                                                     : kSilent;
        return kDeviceListens;
    case kAccessControl1:
        AddCommandByte(transaction, master);
        transaction.phase =
            (master & ~kResetActivityBit) == kAccessControlBase ? kAccessControl2 : kSilent;
        return kDeviceListens;
    case kAccessControl2:
        AddCommandByte(transaction, master);
        AnswerChannelAccess(device, transaction, context.now);
        transaction.phase = kAnswering;
        return kDeviceListens;
    case kWriteAddressLow:
        AddCommandByte(transaction, master);
        transaction.phase = kWriteAddressHigh;
        return kDeviceListens;
    case kWriteAddressHigh: {
        AddCommandByte(transaction, master);
        const unsigned address = transaction.command[1] | (transaction.command[2] << 8);
        transaction.phase = address == kStatusAddress ? kWriteData : kSilent;
        return kDeviceListens;
    }
    case kWriteData:
        AddCommandByte(transaction, master);
        ApplyStatusWrite(device, master, context.now);
        QueueAnswerWithCrc16(transaction, nullptr, 0);
        transaction.phase = kAnswering;
        return kDeviceListens;
    default:
        return kDeviceListens;
    }
}

} // namespace zolt
