// The counter device through the ZT operations: read memory with counter, its CRC, and counters
// running on the (virtual) os clock.
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

namespace {

using zolt_test::Crc16Closes;

constexpr const char* kCounter = "68000000007033A5";

// Without bus time: the counts are checked at exact moments of the clock.
const char* const kNetwork = R"(
[bus]
timing = "none"

[[device]]
rom = "68000000007033A5"
kind = "counter"
pages = 4
rate = [0, 10, 2.5, 1000]
start = [0, 100, 0, 4294967290]
)";

class CounterDevice : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }

    // Reads page `page` from its last byte as the program does; the 14 bytes that came back.
    std::vector<std::uint8_t> ReadLastByteOfPage(int page) {
        // The last byte of a page is the shortest read that still reaches the counter. Page 1
        // gives 1 * 32 + 31 = 63, sent low byte first as 0x3F, 0x00.
        const int address = page * 32 + 31;
        EXPECT_EQ(Select(kCounter), 1);
        // Three bytes go out, then come 1 data byte, 4 counter bytes, 4 zeros and 2 CRC bytes,
        // which makes 14. The counter therefore starts at index 4.
        std::vector<std::uint8_t> block(14, 0xFF);
        block[0] = 0xA5;
        block[1] = static_cast<std::uint8_t>(address & 0xFF);
        block[2] = static_cast<std::uint8_t>(address >> 8);
        return Block(block);
    }

    // Joins four bytes, low byte first. The top byte is widened to unsigned before the shift,
    // since a value of 0x80 or more would not fit a signed int. The block must hold at least at +
    // 4 bytes.
    static std::uint32_t CounterIn(const std::vector<std::uint8_t>& block, std::size_t at) {
        return block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) |
               (static_cast<std::uint32_t>(block[at + 3]) << 24);
    }
};

// Page 1 starts at 100 and gains 10 a second, so 3 seconds give 130.
TEST_F(CounterDevice, AnswersDataCounterZerosAndCrc) {
    OsSleep(3000);
    const std::vector<std::uint8_t> block = ReadLastByteOfPage(1);
    EXPECT_TRUE(Crc16Closes(block));
    EXPECT_EQ(block[3], 0x00) << "the data byte at the address";
    EXPECT_EQ(CounterIn(block, 4), 130u);
    for (std::size_t i = 8; i < 12; ++i) {
        EXPECT_EQ(block[i], 0x00) << i;
    }
}

TEST_F(CounterDevice, CountsAtEachPagesRateOnTheOsClock) {
    struct Reading {
        std::uint64_t atMs;
        std::uint32_t counts[4];
    };
    // Page 2 shows that fractions are dropped: 2.5 counts after one second read as 2. Page 3
    // starts 6 short of the 32-bit wrap, so 400 counts later it reads 394.
    const Reading readings[] = {
        {0, {0, 100, 0, 4294967290u}},
        {400, {0, 104, 1, 394}},
        {1000, {0, 110, 2, 994}},
        {3600 * 1000, {0, 36100, 9000, 3599994}},
    };
    for (const Reading& reading : readings) {
        OsUseVirtualClock(reading.atMs);
        for (int page = 0; page < 4; ++page) {
            SCOPED_TRACE(testing::Message() << reading.atMs << " ms, page " << page);
            const std::vector<std::uint8_t> block = ReadLastByteOfPage(page);
            ASSERT_TRUE(Crc16Closes(block));
            EXPECT_EQ(CounterIn(block, 4), reading.counts[page]);
        }
    }
}

// No time passes before the read, so page 1 still shows its start value. The counter follows 3
// sent bytes and 32 data bytes, hence index 35.
TEST_F(CounterDevice, ReadFromAPageStartSendsTheWholePage) {
    ASSERT_EQ(Select(kCounter), 1);
    std::vector<std::uint8_t> block(3 + 32 + 4 + 4 + 2, 0xFF);
    block[0] = 0xA5;
    block[1] = 0x20; // page 1
    block[2] = 0x00;
    block = Block(block);
    EXPECT_TRUE(Crc16Closes(block));
    EXPECT_EQ(CounterIn(block, 35), 100u);
}

// Four pages of 32 bytes end at 0x7F, so 0x80 is the first address outside.
TEST_F(CounterDevice, AddressBeyondItsMemoryGetsNoAnswer) {
    ASSERT_EQ(Select(kCounter), 1);
    const std::vector<std::uint8_t> block = Block({0xA5, 0x80, 0x00, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0xA5, 0x80, 0x00, 0xFF, 0xFF, 0xFF}));
}

// Page 2 reaches 2.5 * 2 = 5. Pages count from 0, so page 4 is one past the last and is refused.
TEST_F(CounterDevice, ControlApiReadsTheSameCounter) {
    OsSleep(2000);
    std::uint32_t value = 0;
    ASSERT_EQ(SimReadCounter(kCounter, 2, &value), 1);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(SimReadCounter(kCounter, 4, &value), 0);
}

} // namespace
