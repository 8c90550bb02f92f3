// The serial port through the ZT operations, on the simulated adapter: every exchange gives
// what the simulated port gives on the same network, the search order included.
#include "platform/zolt/serial/serial_line.h"
#include "platform/zolt/serial/serial_wire.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/serial_test_support.h"

#include <algorithm>

namespace {

using Roms = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Families that differ late in their bits, a switch and a coupler with devices behind them.
const char* const kNetwork = R"(
[[device]]
rom = "0000000000000214"
kind = "memory"
[[device]]
rom = "0000000000000114"
kind = "memory"
[[device]]
rom = "0000000000000312"
kind = "temperature"
external_supply = true
celsius = 21.5
[[device]]
rom = "0000000000000404"
kind = "switch"
[[device]]
rom = "0000000000000603"
kind = "temperature"
celsius = -10.5
[[device]]
rom = "0000000000000714"
kind = "memory"
parent = "0000000000000404"
channel = 0
[[device]]
rom = "000000000000081F"
kind = "coupler"
[[device]]
rom = "0000000000000928"
kind = "temperature"
parent = "000000000000081F"
branch = "main"
)";

class SerialPort : public zolt_test::SerialTest {
  protected:
    void SetUp() override {
        SerialTest::SetUp();
        LoadSerial(kNetwork);
    }
};

TEST_F(SerialPort, SearchesInTheSimulatedPortsOrder) {
    const auto [direct, serial] = OnBoth<Roms>([this] { return SearchAll(); });
    EXPECT_EQ(serial, direct);
    EXPECT_EQ(direct.size(), 6u); // devices behind the branches are off
    // Once ended, the search stays ended until it starts again.
    EXPECT_EQ(ZTNext(session_, state_), 0);
    EXPECT_EQ(ZTFirst(session_, state_), 1);
}

TEST_F(SerialPort, FamilySearchFindsWhatTheSimulatedPortFinds) {
    for (int family : {0x14, 0x12, 0x03, 0x01, 0x28, 0xFF}) {
        const auto [direct, serial] = OnBoth<Roms>([this, family] {
            Roms found;
            for (int step = ZTFamilyFirst(session_, state_, static_cast<std::int16_t>(family));
                 step > 0 && found.size() < 3; step = ZTNext(session_, state_)) {
                found.push_back(CurrentRomText());
            }
            return found;
        });
        EXPECT_EQ(serial, direct) << "family " << family;
    }
}

TEST_F(SerialPort, SelectsAndExchangesAsTheSimulatedPort) {
    struct Case {
        const char* what;
        std::function<Bytes()> exchange;
    };
    const Case cases[] = {
        {"scratchpad of a powered thermometer",
         [this] {
             Convert("0000000000000312");
             return ReadScratchpad("0000000000000312");
         }},
        {"scratchpad of a bus-powered one below zero",
         [this] {
             Convert("0000000000000603");
             return ReadScratchpad("0000000000000603");
         }},
        {"switch channel access", [this] { return ChannelAccess("0000000000000404", true); }},
        {"strong access, there and not",
         [this] {
             return Bytes{static_cast<std::uint8_t>(StrongSelect("0000000000000404")),
                          static_cast<std::uint8_t>(StrongSelect("0000000000000928")),
                          static_cast<std::uint8_t>(StrongSelect("00000000000004FF"))};
         }},
        {"a device not there reads as an empty bus",
         [this] {
             EXPECT_EQ(Select("0000000000000A28"), 1);
             return Block({0xBE, 0xFF, 0xFF});
         }},
        {"touch byte",
         [this] {
             EXPECT_EQ(Select("0000000000000312"), 1);
             const auto command = static_cast<std::uint8_t>(ZTTouchByte(session_, 0xBE));
             const auto first = static_cast<std::uint8_t>(ZTTouchByte(session_, 0xFF));
             return Bytes{command, first};
         }},
    };
    for (const Case& c : cases) {
        const auto [direct, serial] = OnBoth<Bytes>(c.exchange);
        EXPECT_EQ(serial, direct) << c.what;
    }
}

TEST_F(SerialPort, ReachesDevicesBehindACouplerBranch) {
    // Main branch on, the device behind it answers the search; all off again.
    const auto [direct, serial] = OnBoth<Roms>([this] {
        EXPECT_EQ(Select("000000000000081F"), 1);
        Block({0xA5, 0xFF});
        Roms found = SearchAll();
        EXPECT_EQ(Select("000000000000081F"), 1);
        Block({0x66, 0xFF});
        return found;
    });
    EXPECT_EQ(serial, direct);
    EXPECT_NE(std::find(direct.begin(), direct.end(), "0000000000000928"), direct.end());
}

TEST_F(SerialPort, ReadsNoFilesAndSaysSo) {
    std::uint8_t families[8];
    EXPECT_EQ(ZTFileFamilies(session_, families, 8), 0);
    ZtFileEntry entry{};
    std::int16_t words[8];
    zolt_test::RomWords("0000000000000214", words);
    ZTRom(session_, state_, words);
    EXPECT_LT(ZTOpenFile(session_, state_, &entry), 0);
}

TEST_F(SerialPort, StrongPullupDecidesWhetherABusPoweredThermometerConverts) {
    // 85 degrees (0x0AA) until a conversion completes.
    for (const bool pullup : {true, false}) {
        zolt::AdapterOptions options;
        options.strongPullup = pullup;
        adapter_->SetOptions(options);
        SimLoadNetworkText(kNetwork, nullptr, 0);
        Convert("0000000000000603");
        const Bytes pad = ReadScratchpad("0000000000000603");
        ASSERT_EQ(pad.size(), 9u);
        EXPECT_EQ(pad[0] == 0xAA && pad[1] == 0x00, !pullup) << "pull-up " << pullup;
    }
}

// The line itself: what comes back for a character at each speed.
TEST_F(SerialPort, AdapterAnswersEachCharacterAsTheWireWould) {
    ZTEndSession(session_);
    session_ = 0;
    struct Case {
        const char* what;
        int baud;
        Bytes sent;
        Bytes echo;
    };
    const Case cases[] = {
        {"reset with devices there", 9600, {0xF0}, {0xE0}},
        {"a reset at the slot speed is a write-0 slot", 115200, {0xF0}, {0xF0}},
        {"a read slot at the reset speed", 9600, {0xFF}, {0xFF}},
        {"write-0 slots", 115200, {0x00, 0x00}, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        zolt::SerialLine line;
        std::string error;
        ASSERT_TRUE(line.Open(link_, &error)) << error;
        ASSERT_TRUE(line.SetBaud(c.baud));
        Bytes echo(c.sent.size());
        ASSERT_EQ(line.Exchange(c.sent.data(), c.sent.size(), echo.data()), zolt::LineResult::Done)
            << c.what;
        EXPECT_EQ(echo, c.echo) << c.what;
    }
}

} // namespace
