/*
 * Gives each bus test a fresh simulated network and an open session on it, held in the global
 * BusSession that the bus code also uses. The clock, the variable buffers and an empty registry
 * are set up before the network is loaded, and the session is ended after the test.
 */
#include "tests/bus/bus_test_network.h"

#include "bus/bus_globals.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "registry/registry_test_support.h"
#include "registry/variable_registry.h"
#include "tests/support/private_lock_folder.h"
#include "tests/support/small_network.h"

#include <algorithm>
#include <cstdio>

namespace bus_test {

const std::string kTestNetwork = small_network::SmallNetworkToml({
    .seed = 7,
    .thermometerCelsius = 25.0,
    .hiddenCelsius = -10.5,
    .externalSupply = false,
    .moreDevices = small_network::CounterDevice(10, 100) + R"(
[[device]]
rom = "0000000000000614"
kind = "memory"
[[device.file]]
name = "TAGD"
ext = 0
hex = "C2CF802DFFFF"
)",
});

// Needs at least sixteen hex digits, as the length is not checked. "0000000000000614" gives 0x14,
// 0x06 and six zeros.
std::vector<std::uint8_t> RomBytes(const char* printed) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 8; ++i) {
        unsigned value = 0;
        std::sscanf(printed + 2 * i, "%2x", &value);
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    std::reverse(bytes.begin(), bytes.end()); // printed last byte first
    return bytes;
}

namespace {

// Initialising this constant registers the environment before the tests run; gtest then owns it.
const auto* const kLockFolder =
    ::testing::AddGlobalTestEnvironment(NewPrivateLockFolderEnvironment());

} // namespace

void BusTest::SetUp() {
    OsUseVirtualClock(0);
    AllocateVariableBuffers();
    ClearVariableRegistryForTests();
    LoadNetwork(kTestNetwork);
}

void BusTest::TearDown() {
    ZTEndSession(BusSession);
    BusSession = 0;
}

void BusTest::LoadNetwork(const std::string& toml) {
    char error[512] = {};
    // A failed assertion leaves only this function, so a test calling it directly runs on.
    ASSERT_EQ(SimLoadNetworkText(toml.c_str(), error, sizeof error), 1) << error;
    BusSession = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(BusSession, 0);
}

void BusTest::SetVariable(DescriptorCode code, const std::vector<std::uint8_t>& value) {
    WriteVariable(code, value.data(), static_cast<int>(value.size()));
}

} // namespace bus_test
