#include "platform/zolt/sim/sim_network.h"

#include "platform/os/os_clock.h"
#include "platform/zolt/sim/noise.h"

#include <algorithm>
#include <vector>

namespace zolt {

namespace {

// On and able to carry an answer: a shorted coupler branch carries none.
bool ChannelOn(const SimDevice& parent, int channel) {
    if (channel < 0 || channel > 1) {
        return false;
    }
    if (parent.kind == DeviceKind::Switch) {
        return parent.switcher.channels[channel].outputOn;
    }
    if (parent.kind == DeviceKind::Coupler) {
        const ChannelState& branch = parent.coupler.branches[channel];
        return branch.outputOn && !branch.shorted;
    }
    return false;
}

bool ValidIndex(const SimNetwork& network, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < network.devices.size();
}

} // namespace

std::uint64_t NetworkTime(const SimNetwork& network) {
    const std::uint64_t now = OsMilliseconds();
    // The subtraction is unsigned, so a clock reading before the epoch would wrap to a huge time
    // without this test.
    return now > network.epochMs ? now - network.epochMs : 0;
}

int FindDevice(const SimNetwork& network, const Rom& rom) {
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        if (SameRom(network.devices[i].rom, rom)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool BusShorted(const SimNetwork& network) {
    return StepValueAt(network.shorted, NetworkTime(network)) != 0.0;
}

bool DeviceAbsent(const SimNetwork& network, const SimDevice& device) {
    return device.faults.flappedOut ||
           StepValueAt(device.faults.absent, NetworkTime(network)) != 0.0;
}

bool DeviceReachable(const SimNetwork& network, int index) {
    if (!ValidIndex(network, index)) {
        return false;
    }
    // The loader refuses cycles; the step limit keeps a broken chain from looping anyway.
    int current = index;
    // Three devices nested in a row need three passes, the last of which finds parent -1; a cycle
    // uses up the limit and counts as unreachable.
    for (std::size_t steps = 0; steps <= network.devices.size(); ++steps) {
        const int parent = network.devices[static_cast<std::size_t>(current)].parent;
        if (parent < 0) {
            return true;
        }
        if (!ValidIndex(network, parent)) {
            return false;
        }
        const SimDevice& parentDevice = network.devices[static_cast<std::size_t>(parent)];
        // Only the parents' presence is tested here; DeviceAnswers tests the device itself. The
        // channel is read from the child, since it names the parent's output the child hangs on.
        if (DeviceAbsent(network, parentDevice) ||
            !ChannelOn(parentDevice, network.devices[static_cast<std::size_t>(current)].channel)) {
            return false;
        }
        current = parent;
    }
    return false;
}

bool DeviceAnswers(const SimNetwork& network, int index) {
    if (network.hardwareFault || BusShorted(network) || !ValidIndex(network, index)) {
        return false;
    }
    return !DeviceAbsent(network, network.devices[static_cast<std::size_t>(index)]) &&
           DeviceReachable(network, index);
}

bool AnyDeviceAnswers(const SimNetwork& network) {
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        if (DeviceAnswers(network, static_cast<int>(i))) {
            return true;
        }
    }
    return false;
}

// Scans the whole list for the smallest ROM above `after`, so the list needs no sorting and the
// search goes on even if the device at `after` has since vanished.
int NextInSearchOrder(const SimNetwork& network, const Rom* after) {
    int best = -1;
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        const int index = static_cast<int>(i);
        if (!DeviceAnswers(network, index)) {
            continue;
        }
        const Rom& rom = network.devices[i].rom;
        if (after != nullptr && !SearchOrderLess(*after, rom)) {
            continue;
        }
        if (best < 0 || SearchOrderLess(rom, network.devices[static_cast<std::size_t>(best)].rom)) {
            best = index;
        }
    }
    return best;
}

int PresetSearchTarget(const SimNetwork& network, const Rom& preset) {
    std::vector<int> candidates;
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        if (DeviceAnswers(network, static_cast<int>(i))) {
            candidates.push_back(static_cast<int>(i));
        }
    }
    if (candidates.empty()) {
        return -1;
    }
    const auto bitOf = [&](int index, int bit) {
        return (network.devices[static_cast<std::size_t>(index)].rom.bytes[bit / 8] >> (bit % 8)) &
               1;
    };
    for (int bit = 0; bit < 64 && candidates.size() > 1; ++bit) {
        bool seen[2] = {false, false};
        for (int index : candidates) {
            seen[bitOf(index, bit)] = true;
        }
        const int taken =
            seen[0] && seen[1] ? (preset.bytes[bit / 8] >> (bit % 8)) & 1 : (seen[1] ? 1 : 0);
        std::erase_if(candidates, [&](int index) { return bitOf(index, bit) != taken; });
    }
    return candidates.front();
}

std::vector<std::uint8_t> MemoryFamilies(const SimNetwork& network) {
    std::vector<Rom> families;
    for (const SimDevice& device : network.devices) {
        if (device.kind != DeviceKind::Memory) {
            continue;
        }
        Rom family{};
        family.bytes[0] = device.rom.bytes[0];
        if (std::none_of(families.begin(), families.end(),
                         [&](const Rom& f) { return SameRom(f, family); })) {
            families.push_back(family);
        }
    }
    std::sort(families.begin(), families.end(), SearchOrderLess);
    std::vector<std::uint8_t> bytes;
    for (const Rom& family : families) {
        bytes.push_back(family.bytes[0]);
    }
    return bytes;
}

void SeedNoiseStreams(SimNetwork& network) {
    for (SimDevice& device : network.devices) {
        std::uint64_t romValue = 0;
        for (int i = 0; i < 8; ++i) {
            romValue |= static_cast<std::uint64_t>(device.rom.bytes[i]) << (8 * i);
        }
        device.noiseState = network.seed ^ (romValue * 0x9E3779B97F4A7C15ull);
        device.flapState = ~device.noiseState;
    }
}

void DrawFlaps(SimNetwork& network) {
    for (SimDevice& device : network.devices) {
        device.faults.flappedOut = device.faults.flap > 0.0 && FlapStrikes(device);
    }
}

} // namespace zolt
