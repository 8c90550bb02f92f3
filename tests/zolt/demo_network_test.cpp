// The built-in demo network: it is examples/demo as the build makes it, its tag names only
// devices of the network, and every access method of the program has a device of the right kind
// to use.
#include "core/rom.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

const std::string kDemoDir = TRESSEL_DEMO_DIR;

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string RomText(const std::uint8_t* bytes) {
    char text[core::kRomTextSize];
    core::PrintRom(bytes, text, sizeof text);
    return text;
}

std::map<std::string, zolt::DeviceKind> DemoDevices() {
    std::map<std::string, zolt::DeviceKind> devices;
    for (int i = 0; i < SimDeviceCount(); ++i) {
        SimDeviceView view{};
        EXPECT_EQ(SimDeviceAt(i, &view), 1);
        devices[view.rom] = view.kind;
    }
    return devices;
}

// What a walk of the tag would hand the handlers: each sensor's and branch's access method
// with the ROMs it names.
struct Use {
    bool branch;
    int method;
    std::vector<std::string> roms;
};

std::vector<Use> UsesOf(const std::vector<std::uint8_t>& tag) {
    std::vector<Use> uses;
    Use pending{false, -1, {}};
    std::size_t i = 2; // after the outer group's code
    while (i < tag.size()) {
        const std::uint8_t low = tag[i];
        if (low == 0xFF) {
            if (pending.method >= 0 && !pending.branch) {
                uses.push_back(pending);
            }
            pending = Use{false, -1, {}};
            ++i;
            continue;
        }
        if (i + 1 >= tag.size()) {
            break;
        }
        const int code = low | (tag[i + 1] << 8);
        if (low & 0x80) {
            if (code == 0x2A80) { // branch: its settings were stored before it
                pending.branch = true;
                uses.push_back(pending);
            }
            pending = Use{false, -1, {}};
            i += 2;
            continue;
        }
        const std::size_t length = i + 2 < tag.size() ? tag[i + 2] : 0;
        const std::uint8_t* value = tag.data() + i + 3;
        if (code == 0x1602) {
            pending.method = value[0];
        } else if (code == 0x0134 || (code == 0x0601 && length % 8 == 0)) {
            for (std::size_t at = 0; at + 8 <= length; at += 8) {
                pending.roms.push_back(RomText(value + at));
            }
        }
        i += 3 + length;
    }
    return uses;
}

class DemoNetwork : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(SimLoadDemoNetwork(), 1);
        session_ = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
        ASSERT_GT(session_, 0);
    }
};

TEST_F(DemoNetwork, IsTheCheckedInNetworkFile) {
    const std::map<std::string, zolt::DeviceKind> builtIn = DemoDevices();
    EXPECT_EQ(builtIn.size(), 9u);
    char error[512];
    ASSERT_EQ(SimLoadNetworkFile((kDemoDir + "/network.toml").c_str(), error, sizeof error), 1)
        << error;
    EXPECT_EQ(DemoDevices(), builtIn);
}

TEST_F(DemoNetwork, ItsMemoryDeviceHoldsTheCheckedInTag) {
    const std::vector<std::uint8_t> expected = ReadFileBytes(kDemoDir + "/plant_room.tagd");
    ASSERT_GT(expected.size(), 3u);
    ASSERT_LE(expected.size(), 1024u) << "the program reads at most 1024 bytes";
    int tags = 0;
    for (int more = ZTFirst(session_, state_); more > 0; more = ZTNext(session_, state_)) {
        ZtFileEntry entry{{'T', 'A', 'G', 'D', 0}};
        const std::int16_t handle = ZTOpenFile(session_, state_, &entry);
        std::vector<std::uint8_t> bytes(1024);
        const std::int16_t got = ZTReadFile(session_, state_, handle, bytes.data(), 1024);
        ZTCloseFile(session_, state_, handle);
        if (handle >= 0 && got > 3) {
            bytes.resize(static_cast<std::size_t>(got));
            EXPECT_EQ(bytes, expected);
            ++tags;
        }
    }
    EXPECT_EQ(tags, 1);
}

TEST_F(DemoNetwork, TagUsesEveryAccessMethodOnADeviceOfTheRightKind) {
    const std::map<int, zolt::DeviceKind> kindFor = {
        {1, zolt::DeviceKind::Temperature}, {3, zolt::DeviceKind::Counter},
        {4, zolt::DeviceKind::Counter},     {5, zolt::DeviceKind::Switch},
        {6, zolt::DeviceKind::Switch},      {7, zolt::DeviceKind::Switch},
        {8, zolt::DeviceKind::Coupler},     {9, zolt::DeviceKind::Coupler},
        {10, zolt::DeviceKind::Coupler},
    };
    const std::map<std::string, zolt::DeviceKind> devices = DemoDevices();
    std::set<int> sensorMethods;
    std::set<int> branchMethods;
    for (const Use& use : UsesOf(ReadFileBytes(kDemoDir + "/plant_room.tagd"))) {
        SCOPED_TRACE(use.method);
        (use.branch ? branchMethods : sensorMethods).insert(use.method);
        ASSERT_FALSE(use.roms.empty());
        for (const std::string& rom : use.roms) {
            const auto device = devices.find(rom);
            ASSERT_NE(device, devices.end()) << rom << " is not a device of the demo";
            if (use.method != 0) {
                EXPECT_EQ(device->second, kindFor.at(use.method)) << rom;
            }
        }
    }
    EXPECT_EQ(sensorMethods, (std::set<int>{0, 1, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(branchMethods, (std::set<int>{5, 8}));
}

TEST_F(DemoNetwork, ValuesAreTheOnesTheReadmeDescribes) {
    double celsius = 0;
    Convert("D6000000004711A2");
    EXPECT_EQ(zolt_test::Crc8(ReadScratchpad("D6000000004711A2").data(), 9), 0);
    ASSERT_EQ(SimReadConvertedTemperature("D6000000004711A2", &celsius), 1);
    EXPECT_EQ(celsius, 21.5);

    // The freezer sits behind the coupler's main branch: below zero once the branch is on.
    ASSERT_EQ(Select("30000000003A07A4"), 1);
    ASSERT_EQ(Block({0xA5, 0xFF}).back(), 0xA5);
    Convert("AE000000000D52A2");
    ASSERT_EQ(SimReadConvertedTemperature("AE000000000D52A2", &celsius), 1);
    EXPECT_EQ(celsius, -18.25);

    // The pump counter: 40 counts a second on page 14, from 1000.
    OsSleep(1500);
    std::uint32_t count = 0;
    ASSERT_EQ(SimReadCounter("68000000007033A5", 14, &count), 1);
    // Two conversions of 0.5 s, 1.5 s of sleep and the bus time of the operations (NETWORK.md):
    // 1100 counts and a few more for the bus time (before the bus took time: exactly 1100).
    EXPECT_GE(OsMilliseconds(), 2500u);
    EXPECT_EQ(count, 1000u + 40u * OsMilliseconds() / 1000u);
}

} // namespace
