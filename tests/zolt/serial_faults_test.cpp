// Faults of a real serial line, each on the simulated adapter, with what a user is told: the
// adapter pulled out and put back, a receive line not joined to transmit, garbled characters,
// a shorted bus, a port another holder has.
#include "platform/zolt/serial/serial_line.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/serial_test_support.h"

#include <unistd.h>

namespace {

const char* const kNetwork = R"(
[[device]]
rom = "0000000000000312"
kind = "temperature"
external_supply = true
celsius = 21.5
[[device]]
rom = "0000000000000404"
kind = "switch"
)";

constexpr const char* kThermometer = "0000000000000312";

class SerialFaults : public zolt_test::SerialTest {
  protected:
    // Runs `step` and gives what the driver wrote on stderr meanwhile.
    static std::string Said(const std::function<void()>& step) {
        testing::internal::CaptureStderr();
        step();
        return testing::internal::GetCapturedStderr();
    }

    // A session start tried until the back-off after a failed open has passed (100 ms).
    std::int32_t StartOnceBackedOff() {
        for (int i = 0; i < 100 && StartSerial() < 0; ++i) {
            usleep(10000);
        }
        return session_;
    }

    bool CrcCloses(const std::vector<std::uint8_t>& pad) {
        return pad.size() == 9 && zolt_test::Crc8(pad.data(), 8) == pad[8];
    }
};

TEST_F(SerialFaults, AdapterUnpluggedDuringAPassFailsItAndTheNextSessionGoesOn) {
    LoadSerial(kNetwork);
    ASSERT_EQ(SearchAll().size(), 2u);
    adapter_->Unplug();
    const std::string said = Said([this] { EXPECT_EQ(ZTSetup(session_), 3); });
    EXPECT_NE(said.find("the serial adapter on " + link_ + " went away"), std::string::npos)
        << said;
    // The session is gone with it, and so is the device file.
    EXPECT_EQ(ZTValidSession(session_), 0);
    EXPECT_EQ(ZTFirst(session_, state_), 0);
    const std::string gone = Said([this] { EXPECT_LT(StartSerial(), 0); });
    EXPECT_NE(gone.find("cannot open the serial port " + link_), std::string::npos) << gone;

    // Tried again with a back-off: too soon, the port is not opened at all.
    std::string error;
    ASSERT_TRUE(adapter_->Plug(&error)) << error;
    EXPECT_EQ(Said([this] { EXPECT_LT(StartSerial(), 0); }), "");
    ASSERT_GT(StartOnceBackedOff(), 0);
    EXPECT_EQ(SearchAll().size(), 2u);
    Convert(kThermometer);
    EXPECT_TRUE(CrcCloses(ReadScratchpad(kThermometer)));
}

TEST_F(SerialFaults, NoEchoIsNoAnswerFromTheAdapter) {
    zolt::AdapterOptions silent;
    silent.echo = false;
    LoadSerial(kNetwork, silent);
    const std::string said = Said([this] {
        EXPECT_EQ(ZTSetup(session_), 3);
        EXPECT_EQ(ZTFirst(session_, state_), 0);
        EXPECT_EQ(ZTAccess(session_, state_), 0);
    });
    // Said once, not at every operation.
    const std::string line = "zolt: no answer from the serial adapter on " + link_ + "\n";
    EXPECT_EQ(said, line);
    // The session stays: the adapter may be wired up again.
    EXPECT_EQ(ZTValidSession(session_), 1);
    adapter_->SetOptions({});
    EXPECT_EQ(ZTSetup(session_), 1);
    EXPECT_EQ(SearchAll().size(), 2u);
}

TEST_F(SerialFaults, GarbledCharactersFailTheCrcAndTheLineKeepsStep) {
    LoadSerial(kNetwork);
    Convert(kThermometer);
    zolt::AdapterOptions noisy;
    noisy.noise = 0.02;
    noisy.seed = 7;
    adapter_->SetOptions(noisy);
    int failed = 0;
    for (int i = 0; i < 20; ++i) {
        failed += CrcCloses(ReadScratchpad(kThermometer)) ? 0 : 1;
    }
    EXPECT_GT(failed, 0);
    adapter_->SetOptions({});
    const std::vector<std::uint8_t> pad = ReadScratchpad(kThermometer);
    EXPECT_TRUE(CrcCloses(pad));
    EXPECT_EQ(pad[0], 0x2B); // 21.5 degrees in half degrees
}

TEST_F(SerialFaults, ShortedBusIsTheShortedSetup) {
    LoadSerial(kNetwork);
    adapter_->WithNetwork([] { SimSetBusShorted(1); });
    EXPECT_EQ(ZTSetup(session_), 2);
    EXPECT_EQ(ZTAccess(session_, state_), 0);
    EXPECT_EQ(ZTFirst(session_, state_), 0);
    adapter_->WithNetwork([] { SimSetBusShorted(0); });
    EXPECT_EQ(ZTSetup(session_), 1);
}

TEST_F(SerialFaults, APortHeldElsewhereIsNamed) {
    LoadSerial(kNetwork);
    ZTEndSession(session_);
    session_ = 0;
    // Another holder of the device (a program of its own would hold it the same way).
    zolt::SerialLine other;
    std::string error;
    ASSERT_TRUE(other.Open(link_, &error)) << error;
    const std::string said = Said([this] { EXPECT_LT(StartSerial(), 0); });
    EXPECT_NE(said.find("the serial port " + link_ + " is held by another process"),
              std::string::npos)
        << said;
    other.Close();
    EXPECT_GT(StartOnceBackedOff(), 0);
}

} // namespace
