/*
 * Builds and takes down the state that the handler tests share, and holds the network they run on
 * by default. SetUp loads the network before it reads the default port, and clears the registry
 * before it binds the handlers. Session, registry and branch stack are global, so TearDown resets
 * them too and leaves nothing for the next test.
 */
#include "cluster_fixture.h"

#include "bus/bus_globals.h"
#include "cluster/branch_stack_test_support.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "registry/registry_test_support.h"
#include "registry/variable_registry.h"
#include "tag/tag_walker.h"
#include "tests/support/private_lock_folder.h"
#include "tests/support/small_network.h"

#include <cstdlib>
#include <filesystem>

// The ROMs written out here must match kContacts and kBehindSwitch in the header.
const std::string kClusterNetwork = small_network::SmallNetworkToml({
    .seed = 3,
    .thermometerCelsius = 21.5,
    .hiddenCelsius = 48.5,
    .externalSupply = false,
    .moreDevices = small_network::CounterDevice(40, 1000) + R"(
[[device]]
rom = "0000000000000612"
kind = "switch"
input0 = 1
input1 = 0

[[device]]
rom = "0000000000000728"
kind = "temperature"
parent = "0000000000000212"
channel = 0
celsius = -18.5
)",
});

namespace {

// The variable exists so that the call runs before main; googletest takes ownership of the
// environment.
const auto* const kLockFolder =
    ::testing::AddGlobalTestEnvironment(NewPrivateLockFolderEnvironment());

} // namespace

void ClusterTest::SetUp() {
    OsUseVirtualClock(kStartMs);
    OsClearKeys();
    // Keeps a value set in the surrounding shell from reaching the tests.
    unsetenv("ZOLT_PORT");
    LoadNetwork(kClusterNetwork);
    ASSERT_EQ(ZTReadDefaultPort(&PortNum, &PortType), 1);
    BusSession = 0;
    AllocateVariableBuffers();
    ClearVariableRegistryForTests();
    ASSERT_EQ(BindClusterHandlers(), 1);
    ResetBranchStackForTests();
    ResetOutputRouter();
}

void ClusterTest::TearDown() {
    ZTEndSession(BusSession);
    BusSession = 0;
    OsClearKeys();
    ClearVariableRegistryForTests();
    ResetBranchStackForTests();
}

void ClusterTest::LoadNetwork(const std::string& toml) {
    char error[512] = "";
    // A failing ASSERT leaves only this function: the calling test is marked as failed but runs
    // on.
    ASSERT_EQ(SimLoadNetworkText(toml.c_str(), error, sizeof error), 1) << error;
}

int ClusterTest::WalkThrough(TagRecord& tag) {
    int result = WalkTag(tag, 1, 0);
    // Each pause is one handler call; a tag of 1024 bytes cannot make more than 1024 of them.
    for (int calls = 0; result == kWalkPaused && calls < 2 * kTagImageCapacity; ++calls) {
        result = WalkTag(tag, 0, 0);
    }
    // Running out of calls returns kWalkPaused, so a caller that expects kWalkDone fails instead
    // of hanging.
    return result;
}

Bytes ClusterTest::Variable(DescriptorCode code) const {
    std::uint8_t bytes[256];
    const int n = ReadVariable(code, bytes, sizeof bytes);
    return Bytes(bytes, bytes + n);
}

void ClusterTest::SetVariable(DescriptorCode code, const Bytes& value) {
    // The result must equal the full length, so a value stored only in part fails the test.
    ASSERT_EQ(WriteVariable(code, value.data(), static_cast<int>(value.size())),
              static_cast<int>(value.size()));
}

std::string Indented(int depth, const std::string& text) {
    // Three spaces a level: depth 2 puts six in front of the text.
    return std::string(static_cast<std::size_t>(3 * depth), ' ') + text;
}
