/*
 * Finds the current network, and usually one device in it by ROM text, then changes or reads the
 * same state the simulated bus operations work on. Nothing is kept here between calls, so device
 * pointers are used only within the call that looked them up. Loads fill a local network and
 * install it only on success, which leaves the running one untouched by a bad file. Channel and
 * counter reads are taken at the network's current time, and channels are brought up to date
 * before they are viewed.
 */
#include "platform/zolt/sim/sim_control.h"

#include "platform/zolt/port_lock.h"
#include "platform/zolt/sim/channel_levels.h"
#include "platform/zolt/sim/counter_device.h"
#include "platform/zolt/sim/network_loader.h"
#include "platform/zolt/sim/network_store.h"
#include "platform/zolt/sim/temperature_device.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace {

using zolt::DeviceKind;
using zolt::SimDevice;
using zolt::SimNetwork;

// A message too long for the buffer is cut to fit and still terminated. Without a buffer it is
// dropped, which is how the demo load calls it.
void CopyError(const std::string& text, char* error, int errorSize) {
    if (error != nullptr && errorSize > 0) {
        std::snprintf(error, static_cast<std::size_t>(errorSize), "%s", text.c_str());
    }
}

// The device with the ROM text `rom`, optionally of one kind; null otherwise.
SimDevice* DeviceFor(const char* rom, SimNetwork** networkOut = nullptr) {
    // Looked up before the ROM text is checked, so even a malformed ROM can cause the default
    // network to load.
    SimNetwork* network = zolt::CurrentNetwork();
    zolt::Rom parsed{};
    if (network == nullptr || rom == nullptr || !zolt::ParseRomText(rom, &parsed)) {
        return nullptr;
    }
    const int index = zolt::FindDevice(*network, parsed);
    if (index < 0) {
        return nullptr;
    }
    // Written only when a device is found, so callers must check the device before they use the
    // network.
    if (networkOut != nullptr) {
        *networkOut = network;
    }
    // Points into the network's device vector, so it must not be kept past the installation of
    // another network.
    return &network->devices[static_cast<std::size_t>(index)];
}

SimDevice* DeviceOfKind(const char* rom, DeviceKind kind, SimNetwork** network = nullptr) {
    SimDevice* device = DeviceFor(rom, network);
    return device != nullptr && device->kind == kind ? device : nullptr;
}

// A thermometer of either kind.
SimDevice* ThermometerFor(const char* rom) {
    SimDevice* device = DeviceFor(rom, nullptr);
    return device != nullptr && zolt::IsThermometer(device->kind) ? device : nullptr;
}

// Null also serves as the test for a device without channels. Both arrays hold two entries, which
// is why SimSetInputLevel accepts only channels 0 and 1.
zolt::ChannelState* ChannelsOf(SimDevice& device) {
    if (device.kind == DeviceKind::Switch) {
        return device.switcher.channels;
    }
    if (device.kind == DeviceKind::Coupler) {
        return device.coupler.branches;
    }
    return nullptr;
}

void ViewChannel(const zolt::ChannelState& channel, SimChannelView* view) {
    view->outputOn = channel.outputOn ? 1 : 0;
    view->level = channel.lastLevel ? 1 : 0;
    view->activity = channel.activity ? 1 : 0;
}

// Moves from `network` on success, so the caller's copy must not be used afterwards. The empty
// message clears whatever an earlier failure left in the caller's buffer.
int Install(bool loaded, SimNetwork& network, const std::string& message, char* error,
            int errorSize) {
    if (!loaded) {
        CopyError(message, error, errorSize);
        return 0;
    }
    zolt::InstallNetwork(std::move(network));
    CopyError("", error, errorSize);
    return 1;
}

} // namespace

int SimLoadNetworkText(const char* toml, char* error, int errorSize) {
    if (toml == nullptr) {
        CopyError("no network text", error, errorSize);
        return 0;
    }
    SimNetwork network;
    std::string message;
    zolt::FileSource files;
    // Relative paths inside the text have no file to be relative to, so they start from the
    // working folder.
    files.baseDirectory = ".";
    try {
        const bool loaded = zolt::ParseNetwork(toml, "(network text)", files, &network, &message);
        return Install(loaded, network, message, error, errorSize);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failure with a message, so tests see 0 and not
        // an exception.
        CopyError("out of memory", error, errorSize);
        return 0;
    }
}

int SimLoadNetworkFile(const char* path, char* error, int errorSize) {
    if (path == nullptr) {
        CopyError("no network file named", error, errorSize);
        return 0;
    }
    SimNetwork network;
    std::string message;
    try {
        const bool loaded = zolt::LoadNetworkFile(path, &network, &message);
        return Install(loaded, network, message, error, errorSize);
    } catch (const std::bad_alloc&) {
        CopyError("out of memory", error, errorSize);
        return 0;
    }
}

int SimLoadDemoNetwork() {
    SimNetwork network;
    std::string message;
    try {
        // Network and message are passed by reference and read only inside Install, after the load
        // has filled them, so the order in which the arguments are evaluated does not matter.
        return Install(zolt::LoadBuiltInDemo(&network, &message), network, message, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void SimForgetNetwork() {
    zolt::ForgetNetwork();
}

void SimSetLockDirectory(const char* directory) {
    zolt::SetLockDirectory(directory);
}

int SimSetAbsent(const char* rom, int absent) {
    SimDevice* device = DeviceFor(rom);
    if (device == nullptr) {
        return 0;
    }
    // A setting at run time replaces any schedule the file gave.
    device->faults.absent = zolt::FixedSchedule(absent != 0 ? 1.0 : 0.0);
    return 1;
}

// The condition is written as a negated range so that a NaN, which fails both comparisons, is
// refused too. At 1 every byte is corrupted, since draws stay below 1; at 0 the noise stream does
// not advance.
int SimSetNoise(const char* rom, double probability) {
    SimDevice* device = DeviceFor(rom);
    if (device == nullptr || !(probability >= 0.0 && probability <= 1.0)) {
        return 0;
    }
    device->faults.noise = probability;
    return 1;
}

// Passing None clears an earlier fault; a device that is not a memory is refused.
int SimSetFileFault(const char* rom, SimFileFault fault) {
    SimDevice* device = DeviceOfKind(rom, DeviceKind::Memory);
    if (device == nullptr) {
        return 0;
    }
    device->faults.files = fault == SimFileFault::OpenFails   ? zolt::FileFault::OpenFails
                           : fault == SimFileFault::ReadFails ? zolt::FileFault::ReadFails
                                                              : zolt::FileFault::None;
    return 1;
}

// Replaces any timed short with a constant one. While shorted, Setup returns 2 and every byte
// reads back as 0x00.
int SimSetBusShorted(int shorted) {
    SimNetwork* network = zolt::CurrentNetwork();
    if (network == nullptr) {
        return 0;
    }
    network->shorted = zolt::FixedSchedule(shorted != 0 ? 1.0 : 0.0);
    return 1;
}

int SimSetHardwareFault(int fault) {
    SimNetwork* network = zolt::CurrentNetwork();
    if (network == nullptr) {
        return 0;
    }
    network->hardwareFault = fault != 0;
    return 1;
}

// The network stores the opposite flag, so available 0 is kept as true.
int SimSetPortAvailable(int port, int available) {
    SimNetwork* network = zolt::CurrentNetwork();
    if (network == nullptr || port < 1 || port > zolt::kMaxPortNumber) {
        return 0;
    }
    network->portUnavailable[port] = available == 0;
    return 1;
}

int SimSetSeed(std::uint64_t seed) {
    SimNetwork* network = zolt::CurrentNetwork();
    if (network == nullptr) {
        return 0;
    }
    // The seed must be stored first, because SeedNoiseStreams gets only the network to work from.
    network->seed = seed;
    zolt::SeedNoiseStreams(*network);
    return 1;
}

// Changes what the sensor would measure, not its last result: after setting 30, a device that has
// not converted yet still holds 85. NaN is refused along with values out of range.
int SimSetTemperature(const char* rom, double celsius) {
    SimDevice* device = ThermometerFor(rom);
    if (device == nullptr || !(celsius >= -55.0 && celsius <= 125.0)) {
        return 0;
    }
    device->temperature.celsius = zolt::FixedSchedule(celsius);
    return 1;
}

// `bytes` must point to at least kScratchpadSize bytes. Null only clears the flag; the stored
// bytes stay but are no longer in force.
int SimSetScratchpad(const char* rom, const std::uint8_t* bytes) {
    SimDevice* device = ThermometerFor(rom);
    if (device == nullptr) {
        return 0;
    }
    zolt::TemperatureState& state = device->temperature;
    state.forcedScratchpad = bytes != nullptr;
    if (bytes != nullptr) {
        std::copy(bytes, bytes + zolt::kScratchpadSize, state.forcedScratchpadBytes);
    }
    return 1;
}

int SimSetInputLevel(const char* rom, int channel, int level) {
    SimNetwork* network = nullptr;
    SimDevice* device = DeviceFor(rom, &network);
    if (device == nullptr || ChannelsOf(*device) == nullptr || channel < 0 || channel > 1 ||
        (level != 0 && level != 1)) {
        return 0;
    }
    const std::uint64_t now = zolt::NetworkTime(*network);
    // Brings the channels up to now under the old input, so changes already due still reach the
    // activity latch before the old schedule is lost.
    zolt::UpdateDeviceChannels(*device, now);
    zolt::ChannelState& state = ChannelsOf(*device)[channel];
    state.input = zolt::FixedSchedule(level);
    state.lastInputChanges = 0; // a fixed input has no changes of its own
    // The second update, at the same time, lets the device sense the new level at once, so a
    // resulting change is latched now and not at some later read.
    zolt::UpdateDeviceChannels(*device, now);
    return 1;
}

// The channels are updated first because the stored levels and latches date from the last update.
// On failure `out` is left as it was.
int SimReadSwitch(const char* rom, SimSwitchView* out) {
    SimNetwork* network = nullptr;
    SimDevice* device = DeviceOfKind(rom, DeviceKind::Switch, &network);
    if (device == nullptr || out == nullptr) {
        return 0;
    }
    zolt::UpdateDeviceChannels(*device, zolt::NetworkTime(*network));
    for (int c = 0; c < 2; ++c) {
        ViewChannel(device->switcher.channels[c], &out->channels[c]);
    }
    out->protectedBits = device->switcher.protectedBits;
    return 1;
}

int SimReadCoupler(const char* rom, SimCouplerView* out) {
    SimNetwork* network = nullptr;
    SimDevice* device = DeviceOfKind(rom, DeviceKind::Coupler, &network);
    if (device == nullptr || out == nullptr) {
        return 0;
    }
    zolt::UpdateDeviceChannels(*device, zolt::NetworkTime(*network));
    for (int b = 0; b < 2; ++b) {
        ViewChannel(device->coupler.branches[b], &out->branches[b]);
    }
    return 1;
}

// The page limit is the device's own count, so with the default 16 pages the valid numbers are 0
// to 15.
int SimReadCounter(const char* rom, int page, std::uint32_t* value) {
    SimNetwork* network = nullptr;
    SimDevice* device = DeviceOfKind(rom, DeviceKind::Counter, &network);
    if (device == nullptr || value == nullptr || page < 0 || page >= device->counter.pages) {
        return 0;
    }
    *value = zolt::CounterValue(*device, page, zolt::NetworkTime(*network));
    return 1;
}

// Reads the stored result, not the scratchpad answer, so bytes forced with SimSetScratchpad do not
// show here. The unit is a sixteenth of a degree: the power-on value 1360 gives 85.0.
int SimReadConvertedTemperature(const char* rom, double* celsius) {
    SimDevice* device = ThermometerFor(rom);
    if (device == nullptr || celsius == nullptr) {
        return 0;
    }
    *celsius = device->temperature.scratchSixteenths / 16.0;
    return 1;
}

int SimDeviceCount() {
    SimNetwork* network = zolt::CurrentNetwork();
    return network != nullptr ? static_cast<int>(network->devices.size()) : 0;
}

// The index is the position in the network's device list, from 0 to SimDeviceCount() - 1, and
// holds only for the network now installed.
int SimDeviceAt(int index, SimDeviceView* out) {
    SimNetwork* network = zolt::CurrentNetwork();
    if (network == nullptr || out == nullptr || index < 0 || index >= SimDeviceCount()) {
        return 0;
    }
    const SimDevice& device = network->devices[static_cast<std::size_t>(index)];
    *out = SimDeviceView{};
    device.rom.Print(out->rom, sizeof out->rom);
    out->kind = device.kind;
    // On the main bus the parent is -1 and the text stays empty, as the view was cleared above.
    if (device.parent >= 0) {
        network->devices[static_cast<std::size_t>(device.parent)].rom.Print(out->parent,
                                                                            sizeof out->parent);
    }
    out->channel = device.channel;
    out->absent = zolt::DeviceAbsent(*network, device) ? 1 : 0;
    out->reachable = zolt::DeviceReachable(*network, index) ? 1 : 0;
    return 1;
}
