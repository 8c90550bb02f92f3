// Runs the built tressel-bus against simulated networks described in scratch network files.
#include "tests/support/child_process.h"

#include "bus/crc.h"
#include "tests/support/small_network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kTool = TRESSEL_BUS_PATH;

using small_network::kCoupler;
using small_network::kHidden; // behind the coupler's auxiliary branch
using small_network::kSwitch;
using small_network::kThermometer; // own supply, 21.5 degrees
constexpr const char* kNowhere = "00000000000007FF";

// Both temperature devices have their own supply: the tool converts without the bus level.
const std::string kNetwork = small_network::SmallNetworkToml({
    .seed = std::nullopt,
    .thermometerCelsius = 21.5,
    .hiddenCelsius = -10.5,
    .externalSupply = true,
    .moreDevices = "",
});

std::vector<unsigned char> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Each test runs the tool on its own network file, with its own folder for the port locks.
class TresselBus : public ::testing::Test {
  protected:
    Finished Run(const std::string& network, const std::vector<std::string>& args) {
        const std::string path = dir_.WriteBytes("network.toml", Bytes(network));
        setenv("ZOLT_NETWORK", path.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        unsetenv("ZOLT_PORT");
        return RunChild(kTool, args);
    }

    ScratchFolder dir_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "BE 2B 00" to its bytes.
std::vector<std::uint8_t> HexLineBytes(const std::string& line) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(line);
    for (std::string two; in >> two;)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(two, nullptr, 16)));
    return bytes;
}

std::string HexLine(const std::vector<std::uint8_t>& bytes) {
    std::string line;
    char two[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(two, sizeof two, i ? " %02X" : "%02X", bytes[i]);
        line += two;
    }
    return line;
}

std::string Block(const char* rom, const std::string& hex) {
    return std::string(rom) + ":" + hex;
}

const std::string kReadScratchpad = "BE" + std::string(18, 'F');

TEST_F(TresselBus, SearchListsTheReachableDevicesInSearchOrder) {
    const Finished run = Run(kNetwork, {"search"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Bit 0 of the first byte decides first: 28 and 12 (bit 0 clear) before 1F; then bit 1.
    EXPECT_EQ(run.out, std::string(kThermometer) + "\n" + kSwitch + "\n" + kCoupler + "\n");
}

TEST_F(TresselBus, SearchWithoutASessionSaysWhy) {
    const Finished unavailable = Run("[bus]\nunavailable_ports = [1]\n", {"search"});
    EXPECT_EQ(unavailable.status, 1);
    EXPECT_NE(unavailable.err.find("not available"), std::string::npos) << unavailable.err;
    EXPECT_EQ(unavailable.out, "");

    const Finished broken = Run("[[device]]\nrom = \"XYZ\"\n", {"search"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("network.toml"), std::string::npos) << broken.err;
}

TEST_F(TresselBus, RawReadsAScratchpadAfterAConversion) {
    const Finished run = Run(kNetwork, {"raw", Block(kThermometer, "44"), "wait:750",
                                        Block(kThermometer, kReadScratchpad)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "44");
    // 21.5 degrees: 43 half degrees, count remain 4 of 16, then the CRC-8 of the eight bytes.
    std::vector<std::uint8_t> pad = {0x2B, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x04, 0x10};
    Crc8State = 0;
    for (auto b : pad)
        Crc8Update(b);
    pad.push_back(Crc8State);
    pad.insert(pad.begin(), 0xBE);
    EXPECT_EQ(lines[1], HexLine(pad));
}

TEST_F(TresselBus, RawShowsASwitchChannelAccessWithItsCrc) {
    const Finished run = Run(kNetwork, {"raw", Block(kSwitch, "F5D5FFFFFFFFFF")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto bytes = HexLineBytes(Lines(run.out).at(0));
    ASSERT_EQ(bytes.size(), 7u);
    EXPECT_EQ(bytes[0], 0xF5);
    EXPECT_EQ(bytes[3] & 0x03, 0x03); // both outputs off
    Crc16State = 0;
    for (auto b : bytes)
        Crc16Update(b);
    EXPECT_EQ(Crc16State, kCrc16GoodResidue);
}

TEST_F(TresselBus, RawSwitchesACouplerBranchOnForTheStepsAfterIt) {
    // Before the branch is on, the device behind it leaves the bus high.
    const Finished off = Run(kNetwork, {"raw", Block(kHidden, kReadScratchpad)});
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(Lines(off.out).at(0), "BE FF FF FF FF FF FF FF FF FF");

    const Finished on = Run(kNetwork, {"raw", Block(kCoupler, "33FFFFFF"), Block(kHidden, "44"),
                                       "wait:750", Block(kHidden, kReadScratchpad)});
    ASSERT_EQ(on.status, 0) << on.err;
    const auto lines = Lines(on.out);
    ASSERT_EQ(lines.size(), 3u) << on.out;
    const auto echo = HexLineBytes(lines[0]);
    ASSERT_EQ(echo.size(), 4u);
    EXPECT_EQ(echo[3], 0x33); // the coupler confirms by echoing its command
    const auto pad = HexLineBytes(lines[2]);
    ASSERT_EQ(pad.size(), 10u);
    Crc8State = 0;
    for (std::size_t i = 1; i < pad.size(); ++i)
        Crc8Update(pad[i]);
    EXPECT_EQ(Crc8State, 0);
    EXPECT_EQ(pad[2], 0xFF); // below zero
}

TEST_F(TresselBus, RawReadsAllOnesFromADeviceThatIsNotThere) {
    const Finished run = Run(kNetwork, {"raw", Block(kNowhere, kReadScratchpad)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "BE FF FF FF FF FF FF FF FF FF\n");
}

TEST_F(TresselBus, RawFailsWhenNoDeviceAnswersTheSelect) {
    const Finished run = Run("[bus]\nseed = 1\n", {"raw", "wait:1", Block(kNowhere, "BEFF")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("step 2"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(TresselBus, BadUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fly"},
        {"raw"},
        {"raw", "nonsense"},
        {"raw", "123:FF"},              // ROM not 16 digits
        {"raw", Block(kSwitch, "F5F")}, // odd number of digits
        {"raw", Block(kSwitch, "")},    // nothing to send
        {"raw", Block(kSwitch, "GG")},  // not hex
        {"raw", "wait:"},               // no time
        {"raw", "wait:-5"},
        {"raw", Block(kSwitch, "F5"), "wait:1x"}, // checked before the bus is touched
        {"search", "extra"},
    };
    for (const auto& args : cases) {
        const Finished run = Run(kNetwork, args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_EQ(run.out, "") << (args.empty() ? "" : args.back());
        EXPECT_FALSE(run.err.empty());
    }
}

TEST_F(TresselBus, HelpGoesToStandardOutput) {
    const Finished run = Run(kNetwork, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("raw STEP..."), std::string::npos);
    EXPECT_NE(run.out.find("search"), std::string::npos);
}

} // namespace
