// Shared set-up for the driver tests: a virtual clock, lock files in a folder of this test
// process, a network loaded from TOML text, one session, and byte-level helpers that talk to
// the devices through the ZT operations only.
#pragma once

#include "platform/zolt/zolt.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace zolt_test {

// Points the port locks at a folder of this process (made once, removed at exit).
const std::string& PrivateLockDirectory();

// CRCs as a reader checks them, written here independently of the driver and the program.
std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count);
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count);

// True when `bytes` end in the complemented CRC-16 of what comes before, low byte first.
bool Crc16Closes(const std::vector<std::uint8_t>& bytes);

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads `toml` and starts a session on port 1.
    void Load(const std::string& toml);

    // Makes `rom` current and selects it with ZTAccess; the ZTAccess result.
    int Select(const char* rom);
    // Makes `rom` current and runs ZTStrongAccess; its result.
    int StrongSelect(const char* rom);

    // Sends `bytes` (0xFF for read slots) in one block; returns what came back.
    std::vector<std::uint8_t> Block(std::initializer_list<int> bytes);
    std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& bytes);

    // Every device the search finds, in order, as ROM texts.
    std::vector<std::string> SearchAll();
    // The current ROM (ZTRom with word 0 of 0) as its text.
    std::string CurrentRomText();

    // A full conversion as the program makes it: arm the level, 0x44, wait (by default the
    // datasheet's conversion time), level back.
    void Convert(const char* rom, std::uint32_t waitMs = 750);
    // Reads the nine scratchpad bytes of `rom`.
    std::vector<std::uint8_t> ReadScratchpad(const char* rom);

    // Channel access of a switch (0xF5, control bytes, 4 read slots); the whole block back.
    std::vector<std::uint8_t> ChannelAccess(const char* rom, bool resetActivity);
    // Status write of a switch with data byte `data`; the whole block that came back.
    std::vector<std::uint8_t> WriteSwitchStatus(const char* rom, std::uint8_t data);

    std::int32_t session_ = 0;
    std::uint8_t state_[5120] = {};
};

// ROM text of the program (last byte first) to the eight words ZTRom takes.
void RomWords(const char* text, std::int16_t words[8]);

} // namespace zolt_test
