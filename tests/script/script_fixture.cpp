/*
 * Puts the process-wide state that scripts run on back to a known start before each test, and lets
 * a test run a script on it. A test stores variables, calls Run and then reads the result bytes.
 * BusSession, PortNum and PortType are globals shared with the script code, so SetUp sets them
 * again and TearDown ends a session that a script left open.
 */
#include "script_fixture.h"

#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "registry/registry_test_support.h"
#include "registry/variable_registry.h"
#include "script/script_runner.h"
#include "tests/support/private_lock_folder.h"
#include "tools/tressel-bus/hex_text.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The initialiser registers the environment before main runs the tests. Googletest owns it from
// then on, so it must not be deleted here.
const auto* const kLockFolder =
    ::testing::AddGlobalTestEnvironment(NewPrivateLockFolderEnvironment());

} // namespace

std::vector<std::uint8_t> HexBytes(const std::string& hex) {
    auto bytes = ParseHexBytes(hex);
    // ASSERT cannot be used in a function that returns a value, so bad hex marks the test as
    // failed and the caller goes on with an empty list.
    EXPECT_TRUE(bytes.has_value()) << "not hex: " << hex;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> RomBytes(const std::string& printed) {
    std::vector<std::uint8_t> bytes = HexBytes(printed);
    // The printed form has the last byte first: "D6000000004711A2" becomes A2 11 47 00 00 00 00
    // D6.
    return std::vector<std::uint8_t>(bytes.rbegin(), bytes.rend());
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::uint32_t Word(const std::vector<std::uint8_t>& r, int index) {
    const std::size_t i = static_cast<std::size_t>(index) * 4;
    // Each byte is widened before its shift, as a byte of 0x80 or more moved up by 24 would reach
    // the sign bit of an int. A result too short for the word makes at() throw.
    return static_cast<std::uint32_t>(r.at(i)) | static_cast<std::uint32_t>(r.at(i + 1)) << 8 |
           static_cast<std::uint32_t>(r.at(i + 2)) << 16 |
           static_cast<std::uint32_t>(r.at(i + 3)) << 24;
}

float FloatAt(const std::vector<std::uint8_t>& r) {
    const std::uint32_t bits = Word(r, 0);
    float value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ScriptTest::SetUp() {
    OsUseVirtualClock(kStartMs);
    OsClearKeys();
    ASSERT_EQ(SimLoadDemoNetwork(), 1);
    // This comes before the default port is read, so that a setting in the caller's environment
    // cannot choose the port.
    unsetenv("ZOLT_PORT");
    ASSERT_EQ(ZTReadDefaultPort(&PortNum, &PortType), 1);
    BusSession = 0;
    AllocateVariableBuffers();
    ClearVariableRegistryForTests();
    ResetDeviceAttemptsForTests();
    ResetOutputRouter();
}

void ScriptTest::TearDown() {
    // The session is ended while BusSession still holds its handle; zeroing first would lose it.
    ZTEndSession(BusSession);
    BusSession = 0;
    OsClearKeys();
}

void ScriptTest::LoadNetwork(const char* toml) {
    char error[512] = "";
    ASSERT_EQ(SimLoadNetworkText(toml, error, sizeof error), 1) << error;
}

void ScriptTest::SetVariable(DescriptorCode code, const std::vector<std::uint8_t>& value) {
    // A value stored only in part fails the test here, before a script can run on it.
    ASSERT_EQ(WriteVariable(code, value.data(), static_cast<int>(value.size())),
              static_cast<int>(value.size()));
}

int ScriptTest::Run(const ScriptStep* script, int size) {
    result.assign(static_cast<std::size_t>(size), 0xEE); // the runner must clear it
    return RunScript(script, size > 0 ? result.data() : nullptr, size);
}

int ScriptTest::SessionOpen() const {
    return ZTValidSession(BusSession);
}
