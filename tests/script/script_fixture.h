// A script test: a simulated network on the virtual clock, an empty registry, the router at its
// start state with a Transcript as its target, no key pressed, no device met by the tag search,
// and port locks in a folder of this test process's own.
#pragma once

#include "transcript.h"

#include "core/descriptor_code.h"
#include "script/script_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Devices of the demo network (examples/demo/network.toml).
inline constexpr const char* kDemoTagMemory = "E2000000005E3CA1";
inline constexpr const char* kDemoOffice = "D6000000004711A2"; // 21.5 degrees
inline constexpr const char* kDemoCoupler = "30000000003A07A4";
inline constexpr const char* kDemoFreezer = "AE000000000D52A2"; // behind the coupler's main branch
inline constexpr const char* kDemoPumpSwitch = "CF00000000C419A3";
inline constexpr const char* kDemoPumpCounter = "68000000007033A5"; // behind the pump switch, ch 0
inline constexpr const char* kDemoContacts = "7C000000002F48A3";

// The virtual clock reads this when a test starts.
inline constexpr std::uint32_t kStartMs = 1000000;

// 8 ROM bytes in ROM order from the printed form (16 hex digits, last byte first).
std::vector<std::uint8_t> RomBytes(const std::string& printed);
// Bytes from hex pairs.
std::vector<std::uint8_t> HexBytes(const std::string& hex);
// Bytes as upper-case hex pairs.
std::string ToHex(const std::vector<std::uint8_t>& bytes);
// Little-endian 32-bit word `index` of a result.
std::uint32_t Word(const std::vector<std::uint8_t>& result, int index);
float FloatAt(const std::vector<std::uint8_t>& result);

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the demo network with `toml`; fails the test when it does not load.
    void LoadNetwork(const char* toml);

    void SetVariable(DescriptorCode code, const std::vector<std::uint8_t>& value);
    void SetAddress(const std::string& printedRom) {
        SetVariable(TsNetAddress, RomBytes(printedRom));
    }

    // Runs `script` with a result of `size` bytes (none when 0) into `result`.
    int Run(const ScriptStep* script, int size);

    // 1 while the session the last script started is still open.
    int SessionOpen() const;

    Transcript transcript;
    std::vector<std::uint8_t> result;
};
