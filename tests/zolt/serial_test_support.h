// The serial port (type 6) in the driver tests: a simulated adapter on a pseudo-terminal,
// reached through a link in a scratch folder that ZOLT_SERIAL names.
#pragma once

#include "platform/zolt/serial_sim/simulated_adapter.h"
#include "tests/support/scratch_folder.h"
#include "tests/zolt/sim_test_support.h"

#include <functional>
#include <memory>

namespace zolt_test {

class SerialTest : public SimTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads `toml` as the network behind the adapter and starts a session on the serial port.
    void LoadSerial(const std::string& toml, zolt::AdapterOptions options = {});
    // A session on the serial port (the old one ended); its handle.
    std::int32_t StartSerial();
    // A session on the simulated port itself, on the same network.
    std::int32_t StartSimulated();

    // What `exchange` gives on the simulated port and on the serial port, in that order.
    template <typename T> std::pair<T, T> OnBoth(const std::function<T()>& exchange) {
        StartSimulated();
        T direct = exchange();
        StartSerial();
        T serial = exchange();
        return {direct, serial};
    }

    ScratchFolder folder_{"zolt-serial"};
    std::string link_;
    std::unique_ptr<zolt::SimulatedAdapter> adapter_;
};

} // namespace zolt_test
