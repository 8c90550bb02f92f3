// Loads arbitrary text as a network file, as the driver loads the one ZOLT_NETWORK names, but from
// memory: tag image paths are looked up among the demo files compiled into the driver, so nothing
// but the input is read and no port is touched. The text gives either a network whose places make
// sense or one "name:line:column: problem" line with no control characters.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/zolt/sim/network_loader.h"
#include "platform/zolt/zolt.h"

namespace {

constexpr const char* kSourceName = "fuzz.toml";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Digits, then `stop`, from `at`; moves `at` past them. False when there is no digit or the
// number is 0 (lines and columns count from 1).
bool ReadPlaceNumber(const std::string& text, std::size_t& at, char stop) {
    const std::size_t start = at;
    bool nonzero = false;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
        nonzero = nonzero || text[at] != '0';
        ++at;
    }
    if (at == start || !nonzero || at >= text.size() || text[at] != stop) {
        return false;
    }
    ++at;
    return true;
}

bool IsErrorLine(const std::string& error) {
    const std::string prefix = std::string(kSourceName) + ":";
    std::size_t at = prefix.size();
    return error.compare(0, prefix.size(), prefix) == 0 && ReadPlaceNumber(error, at, ':') &&
           ReadPlaceNumber(error, at, ':') && at + 1 < error.size() && error[at] == ' ' &&
           std::none_of(error.begin(), error.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Every parent is another device of the network, a switch or a coupler, channels are 0 or 1, and
// the bus questions that follow parents end.
void CheckNetwork(const zolt::SimNetwork& network) {
    const int count = static_cast<int>(network.devices.size());
    Check(count <= kZoltMaxNetworkDevices);
    for (int i = 0; i < count; ++i) {
        const zolt::SimDevice& device = network.devices[static_cast<std::size_t>(i)];
        Check(zolt::FindDevice(network, device.rom) == i);
        if (device.parent >= 0) {
            Check(device.parent < count && device.parent != i);
            const zolt::DeviceKind kind =
                network.devices[static_cast<std::size_t>(device.parent)].kind;
            Check(kind == zolt::DeviceKind::Switch || kind == zolt::DeviceKind::Coupler);
            Check(device.channel == 0 || device.channel == 1);
        } else {
            Check(device.parent == -1);
        }
        (void)zolt::DeviceReachable(network, i);
    }
    int found = 0;
    for (int at = zolt::NextInSearchOrder(network, nullptr); at >= 0;
         at =
             zolt::NextInSearchOrder(network, &network.devices[static_cast<std::size_t>(at)].rom)) {
        Check(at < count && ++found <= count);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zolt::FileSource files;
    files.builtInDemo = true;
    zolt::SimNetwork network;
    std::string error;
    if (zolt::ParseNetwork(text, kSourceName, files, &network, &error)) {
        Check(error.empty());
        CheckNetwork(network);
    } else {
        if (!IsErrorLine(error)) {
            std::fprintf(stderr, "not one 'name:line:column: problem' line: [%s]\n", error.c_str());
            std::abort();
        }
        Check(network.devices.empty());
    }
    return 0;
}
