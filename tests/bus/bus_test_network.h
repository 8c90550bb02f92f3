// A small simulated network and a held session for the tests of the program's bus access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tag/descriptor_code.h"

namespace bus_test {

// Device ROMs as the program prints them (last byte first).
inline constexpr const char* kThermometer = "0000000000000128";
inline constexpr const char* kSwitch = "0000000000000212";
inline constexpr const char* kCoupler = "000000000000031F";
inline constexpr const char* kHidden = "0000000000000428"; // behind the coupler's auxiliary branch
inline constexpr const char* kCounter = "000000000000051D";
inline constexpr const char* kMemory = "0000000000000614";
inline constexpr const char* kNowhere = "00000000000007FF"; // on no network

// The network every test here starts from.
extern const char* const kTestNetwork;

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
