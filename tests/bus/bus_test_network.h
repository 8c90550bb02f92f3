// A small simulated network and a held session for the tests of the program's bus access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/descriptor_code.h"
#include "tests/support/small_network.h"

namespace bus_test {

// Device ROMs as the program prints them (last byte first): the shared small network's, and
// a memory device of its own.
using small_network::kCounter;
using small_network::kCoupler;
using small_network::kHidden; // behind the coupler's auxiliary branch
using small_network::kSwitch;
using small_network::kThermometer;
inline constexpr const char* kMemory = "0000000000000614";
inline constexpr const char* kNowhere = "00000000000007FF"; // on no network

// The network every test here starts from: the small network at 25 and -10.5 degrees, with a
// counter and a memory device.
extern const std::string kTestNetwork;

std::vector<std::uint8_t> RomBytes(const char* printed);

class BusTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the network and starts a new session on it.
    void LoadNetwork(const std::string& toml);

    void SetVariable(DescriptorCode code, const std::vector<std::uint8_t>& value);
    void SetDevice(const char* printedRom) { SetVariable(TsNetAddress, RomBytes(printedRom)); }
};

} // namespace bus_test
