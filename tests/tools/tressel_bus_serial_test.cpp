// tressel-bus over a serial port: `serve-serial` plays the adapter on a pseudo-terminal, and
// every command gives over --serial what it gives on the simulated port of the same network.
#include "tests/support/child_process.h"
#include "tests/support/small_network.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kTool = TRESSEL_BUS_PATH;

using small_network::kCoupler;
using small_network::kHidden;
using small_network::kSwitch;
using small_network::kThermometer;

// Bus-powered thermometers: a reading needs the strong pull-up after the conversion command.
const std::string kNetwork = small_network::SmallNetworkToml({
    .seed = std::nullopt,
    .thermometerCelsius = 21.5,
    .hiddenCelsius = -10.5,
    .externalSupply = false,
    .moreDevices = "[[device]]\nrom = \"0000000000000628\"\nkind = \"temperature\"\n"
                   "external_supply = true\ncelsius = 30.25\n"
                   // The 1/16-degree layout, at its finest and its coarsest resolution.
                   "[[device]]\nrom = \"00000000000007A8\"\nkind = \"temperature16\"\n"
                   "external_supply = true\nresolution = 12\ncelsius = -10.0625\n"
                   "[[device]]\nrom = \"00000000000008A8\"\nkind = \"temperature16\"\n"
                   "resolution = 9\ncelsius = 25.5\n",
});
constexpr const char* kOwnSupply = "0000000000000628";
constexpr const char* kFine = "00000000000007A8";
constexpr const char* kCoarse = "00000000000008A8";

class TresselBusSerial : public ::testing::Test {
  protected:
    void SetUp() override {
        network_ = dir_.Write("network.toml", kNetwork);
        link_ = dir_.File("ttySIM");
    }

    // Starts the adapter with `extra` options; false when its device never appeared.
    bool Serve(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"serve-serial", network_, "--link", link_};
        args.insert(args.end(), extra.begin(), extra.end());
        ChildSetup setup;
        setup.args = args;
        adapter_ = std::make_unique<ChildProcess>(kTool, setup);
        for (int i = 0; i < 500; ++i) {
            if (adapter_->OutSoFar().find('\n') != std::string::npos) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    Finished Run(const std::vector<std::string>& args, bool serial) {
        ChildSetup setup;
        setup.args = args;
        setup.unset = {"ZOLT_PORT", "ZOLT_SERIAL"};
        setup.set = {"ZOLT_NETWORK=" + network_, "XDG_RUNTIME_DIR=" + dir_.Path()};
        if (serial) {
            setup.args.insert(setup.args.begin() + 1, {"--serial", link_});
        }
        return RunChild(kTool, setup, 30);
    }

    void TearDown() override { StopServing(); }

    void StopServing() {
        if (adapter_) {
            adapter_->Signal(SIGTERM);
            EXPECT_EQ(adapter_->Wait(10).status, 0);
            adapter_.reset();
        }
    }

    ScratchFolder dir_;
    std::string network_;
    std::string link_;
    std::unique_ptr<ChildProcess> adapter_;
};

TEST_F(TresselBusSerial, EveryCommandAnswersAsOnTheSimulatedPort) {
    const std::string via = std::string(kCoupler) + ":aux";
    const std::vector<std::vector<std::string>> commands = {
        {"search"},
        {"search", "--all"},
        {"read", kThermometer},
        {"read", kHidden, "--via", via, "--json"},
        {"read", kHidden}, // behind a branch that is off: the same refusal
        {"read", kSwitch, "--json"},
        {"read", kFine, "--json"},
        {"read", kCoarse},
        // A conversion without the level: the adapter's pull-up is strong after every byte,
        // so only a thermometer with its own supply reads alike (see --no-pullup below).
        {"raw", std::string(kOwnSupply) + ":44", "wait:500",
         std::string(kOwnSupply) + ":BE" + std::string(18, 'F')},
        {"raw", std::string(kCoupler) + ":33FFFFFF", std::string(kHidden) + ":BEFFFF"},
        {"raw", std::string(kSwitch) + ":F5D5FFFFFFFFFF"},
        {"doctor", "--passes", "2"},
        {"doctor", "--passes", "1", "--json", "--via", via},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front() + " " + (command.size() > 1 ? command[1] : ""));
        // A fresh network for each, as each run of the simulated port has.
        ASSERT_TRUE(Serve());
        const Finished direct = Run(command, false);
        const Finished serial = Run(command, true);
        StopServing();
        EXPECT_EQ(serial.status, direct.status) << serial.err;
        EXPECT_EQ(serial.out, direct.out);
        EXPECT_EQ(serial.err, direct.err);
    }
}

TEST_F(TresselBusSerial, WithoutTheStrongPullupABusPoweredThermometerReadsItsPowerOnValue) {
    ASSERT_TRUE(Serve({"--no-pullup"}));
    EXPECT_EQ(Run({"read", kThermometer}, true).out, "85\n");
    StopServing();
    ASSERT_TRUE(Serve());
    EXPECT_EQ(Run({"read", kThermometer}, true).out, "21.5\n");
}

TEST_F(TresselBusSerial, SaysWhatIsWrongWithThePort) {
    struct Case {
        const char* what;
        std::string path;
        std::string says;
    };
    const std::string file = dir_.Write("plain.txt", "not a port\n");
    const Case cases[] = {
        {"no such device", dir_.File("ttyNONE"), "cannot open the serial port"},
        {"a plain file", file, file + " is no serial device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildSetup setup;
        setup.args = {"search", "--serial", c.path};
        setup.set = {"XDG_RUNTIME_DIR=" + dir_.Path()};
        const Finished run = RunChild(kTool, setup, 30);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    const Finished bare = RunChild(kTool, {"search", "--serial"});
    EXPECT_EQ(bare.status, 2);
}

} // namespace
