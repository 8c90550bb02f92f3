#include "tests/zolt/sim_test_support.h"

#include "core/rom.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/support/scratch_folder.h"

#include <cstdlib>
#include <unistd.h>

namespace zolt_test {

const std::string& PrivateLockDirectory() {
    // One folder for the whole test program, removed when it ends.
    static const ScratchFolder folder("zolt-test");
    return folder.Path();
}

// Works from the lowest bit up, starting at 0: the single byte 0x01 gives 0x5E. Run over data
// followed by its own checksum, it gives 0.
std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C)
                            : static_cast<std::uint8_t>(crc >> 1);
        }
    }
    return crc;
}

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// The last two bytes must be the inverted Crc16 of all before them, low byte first. For 0x01 the
// Crc16 is 0xC0C1, inverted 0x3F3E, so 01 3E 3F closes.
bool Crc16Closes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 2) {
        return false;
    }
    const std::size_t n = bytes.size() - 2;
    // Inverting promotes to int; without the cast the upper bits would be set and the high byte
    // would never match.
    const auto expected = static_cast<std::uint16_t>(~Crc16(bytes.data(), n));
    return bytes[n] == (expected & 0xFF) && bytes[n + 1] == (expected >> 8);
}

// Reads the pairs from the end: "CF00000000C419A3" gives 0xA3 in words[0] and 0xCF in words[7].
// The text must have 16 digits.
void RomWords(const char* text, std::int16_t words[8]) {
    for (int i = 0; i < 8; ++i) {
        const std::string pair(text + 2 * (7 - i), 2);
        words[i] = static_cast<std::int16_t>(std::strtol(pair.c_str(), nullptr, 16));
    }
}

void SimTest::SetUp() {
    SimSetLockDirectory(PrivateLockDirectory().c_str());
    OsUseVirtualClock(0);
}

void SimTest::TearDown() {
    if (session_ > 0) {
        ZTEndSession(session_);
    }
    OsUseRealClock();
}

void SimTest::Load(const std::string& toml) {
    char error[512];
    // A failed ASSERT leaves only this function; the calling test or SetUp goes on.
    ASSERT_EQ(SimLoadNetworkText(toml.c_str(), error, sizeof error), 1) << error;
    session_ = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session_, 0);
}

int SimTest::Select(const char* rom) {
    std::int16_t words[8];
    RomWords(rom, words);
    EXPECT_EQ(ZTRom(session_, state_, words), 1);
    return ZTAccess(session_, state_);
}

int SimTest::StrongSelect(const char* rom) {
    std::int16_t words[8];
    RomWords(rom, words);
    EXPECT_EQ(ZTRom(session_, state_, words), 1);
    return ZTStrongAccess(session_, state_);
}

std::vector<std::uint8_t> SimTest::Block(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> block;
    for (int b : bytes) {
        block.push_back(static_cast<std::uint8_t>(b));
    }
    return Block(block);
}

std::vector<std::uint8_t> SimTest::Block(const std::vector<std::uint8_t>& bytes) {
    // The exchange overwrites its buffer with the bytes that came back, so it works on a copy and
    // the caller's bytes stay as they were.
    std::vector<std::uint8_t> block = bytes;
    const auto count = static_cast<std::int16_t>(block.size());
    EXPECT_EQ(ZTBlockStream(session_, block.data(), count), count);
    return block;
}

std::vector<std::string> SimTest::SearchAll() {
    std::vector<std::string> found;
    for (int more = ZTFirst(session_, state_); more > 0; more = ZTNext(session_, state_)) {
        found.push_back(CurrentRomText());
        if (found.size() > 300) {
            ADD_FAILURE() << "the search does not end";
            break;
        }
    }
    return found;
}

std::string SimTest::CurrentRomText() {
    std::int16_t words[8] = {};
    EXPECT_EQ(ZTRom(session_, state_, words), 1);
    std::uint8_t rom[core::kRomSize];
    for (int i = 0; i < core::kRomSize; ++i) {
        rom[i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    }
    char text[core::kRomTextSize];
    core::PrintRom(rom, text, sizeof text);
    return text;
}

void SimTest::Convert(const char* rom, std::uint32_t waitMs) {
    // The device must be addressed first, since 0x44 carries no ROM. The level is changed before
    // the command and put back only after the wait.
    ASSERT_EQ(Select(rom), 1);
    ASSERT_EQ(ZTTresselLevel(session_, 0, 1, 2), 1);
    ZTTouchByte(session_, 0x44);
    OsSleep(waitMs);
    ASSERT_EQ(ZTTresselLevel(session_, 0, 0, 0), 1);
}

std::vector<std::uint8_t> SimTest::ReadScratchpad(const char* rom) {
    EXPECT_EQ(Select(rom), 1);
    std::vector<std::uint8_t> block =
        Block({0xBE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // Drops the echoed command, so index 0 is the first of the nine bytes the device answered.
    return std::vector<std::uint8_t>(block.begin() + 1, block.end());
}

std::vector<std::uint8_t> SimTest::ChannelAccess(const char* rom, bool resetActivity) {
    EXPECT_EQ(Select(rom), 1);
    std::vector<std::uint8_t> block =
        Block({0xF5, resetActivity ? 0xD5 : 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    return block;
}

std::vector<std::uint8_t> SimTest::WriteSwitchStatus(const char* rom, std::uint8_t data) {
    EXPECT_EQ(Select(rom), 1);
    // The command bytes stay in the result because the checksum in the last two bytes covers them
    // too.
    return Block({0x55, 0x07, 0x00, data, 0xFF, 0xFF});
}

} // namespace zolt_test
