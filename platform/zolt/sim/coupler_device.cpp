#include "platform/zolt/sim/coupler_device.h"

#include "platform/zolt/sim/channel_levels.h"

namespace zolt {

namespace {

enum Phase {
    kCommand = kPhaseCommand,
    kStatusControl,
    kAnswering = kPhaseAnswering,
    kSilent = kPhaseSilent
};

constexpr std::uint8_t kReadStatus = 0x5A;
constexpr std::uint8_t kReadOnlyControl = 0x00;
constexpr std::uint8_t kAllOff = 0x66;
constexpr std::uint8_t kMainOn = 0xA5;
constexpr std::uint8_t kAuxiliaryOn = 0x33;
constexpr int kMain = 0;
constexpr int kAuxiliary = 1;

void SetBranches(SimDevice& device, bool mainOn, bool auxiliaryOn, std::uint64_t now) {
    // The first update judges input changes up to now by the old outputs; the second, after the
    // switch, latches level changes the switch itself causes. With a high input, turning a branch
    // on raises its level from low to high and sets its activity.
    UpdateDeviceChannels(device, now);
    device.coupler.branches[kMain].outputOn = mainOn;
    device.coupler.branches[kAuxiliary].outputOn = auxiliaryOn;
    UpdateDeviceChannels(device, now);
}

// A presence pulse pulls the line low: 0x00 when a device behind the branch answered.
std::uint8_t BranchPresence(const SimNetwork& network, int self, int branch) {
    // Only devices directly behind this branch count, and the first that answers settles it.
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        const SimDevice& device = network.devices[i];
        if (device.parent == self && device.channel == branch &&
            DeviceAnswers(network, static_cast<int>(i))) {
            return 0x00;
        }
    }
    return 0xFF;
}

} // namespace

// Main on with a high level and activity gives 0x01 + 0x02 + 0x10 = 0x13.
std::uint8_t CouplerStatusByte(const SimDevice& device) {
    const ChannelState& main = device.coupler.branches[kMain];
    const ChannelState& auxiliary = device.coupler.branches[kAuxiliary];
    std::uint8_t status = 0;
    status |= main.outputOn ? 0x01 : 0;
    status |= main.lastLevel ? 0x02 : 0;
    status |= auxiliary.outputOn ? 0x04 : 0;
    status |= auxiliary.lastLevel ? 0x08 : 0;
    status |= main.activity ? 0x10 : 0;
    status |= auxiliary.activity ? 0x20 : 0;
    return status;
}

int CouplerByte(SimNetwork& network, int self, DeviceTransaction& transaction, std::uint8_t master,
                const ByteContext& context) {
    SimDevice& device = network.devices[static_cast<std::size_t>(self)];
    switch (transaction.phase) {
    case kCommand:
        transaction.phase = kAnswering;
        if (master == kReadStatus) {
            transaction.phase = kStatusControl;
        } else if (master == kAllOff) {
            SetBranches(device, false, false, context.now);
            for (ChannelState& branch : device.coupler.branches) {
                branch.activity = false;
            }
            QueueAnswer(transaction, kAllOff);
        } else if (master == kMainOn) {
            SetBranches(device, true, false, context.now);
            QueueAnswer(transaction, kMainOn);
        } else if (master == kAuxiliaryOn) {
            SetBranches(device, false, true, context.now);
            QueueAnswer(transaction, CouplerStatusByte(device));
            QueueAnswer(transaction, BranchPresence(network, self, kAuxiliary));
            QueueAnswer(transaction, kAuxiliaryOn);
        } else {
            transaction.phase = kSilent;
        }
        return kDeviceListens;
    case kStatusControl:
        if (master != kReadOnlyControl) {
            transaction.phase = kSilent;
            return kDeviceListens;
        }
        UpdateDeviceChannels(device, context.now);
        QueueAnswer(transaction, CouplerStatusByte(device));
        QueueAnswer(transaction, CouplerStatusByte(device));
        transaction.phase = kAnswering;
        return kDeviceListens;
    default:
        return kDeviceListens;
    }
}

} // namespace zolt
