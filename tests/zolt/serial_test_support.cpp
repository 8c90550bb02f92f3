#include "tests/zolt/serial_test_support.h"

#include "platform/zolt/sim/sim_control.h"

#include <cstdlib>

namespace zolt_test {

void SerialTest::SetUp() {
    SimTest::SetUp();
    link_ = folder_.File("ttySIM");
    setenv("ZOLT_SERIAL", link_.c_str(), 1);
}

void SerialTest::TearDown() {
    SimTest::TearDown();
    session_ = 0;
    adapter_.reset();
    unsetenv("ZOLT_SERIAL");
}

void SerialTest::LoadSerial(const std::string& toml, zolt::AdapterOptions options) {
    char error[512];
    ASSERT_EQ(SimLoadNetworkText(toml.c_str(), error, sizeof error), 1) << error;
    adapter_ = std::make_unique<zolt::SimulatedAdapter>(options);
    std::string why;
    ASSERT_TRUE(adapter_->Start(link_, &why)) << why;
    ASSERT_GT(StartSerial(), 0);
}

std::int32_t SerialTest::StartSerial() {
    if (session_ > 0) {
        ZTEndSession(session_);
    }
    session_ = ZTExtendedStartSession(1, kZoltSerialPortType, nullptr);
    return session_;
}

std::int32_t SerialTest::StartSimulated() {
    if (session_ > 0) {
        ZTEndSession(session_);
    }
    session_ = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    return session_;
}

} // namespace zolt_test
