#include "core/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint32_t littleEndian;
    std::uint32_t bigEndian;
};

// Up to four bytes the plain numbers; from the fifth byte on each shift wraps modulo 32, so
// later bytes are OR-ed onto bytes already there instead of pushing any out.
const Case kCases[] = {
    {{}, 0, 0},
    {{0xFF}, 0xFF, 0xFF},
    {{0x01, 0x02}, 0x0201, 0x0102},
    {{0x01, 0x02, 0x03, 0x04}, 0x04030201, 0x01020304},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, 0xFFFFFFFF},
    {{0x80, 0x00, 0x00, 0x00}, 0x00000080, 0x80000000},
    // Fifth byte: its shift of 32 is taken as 0.
    {{0x01, 0x02, 0x03, 0x04, 0x05}, 0x04030205, 0x02030405},
    {{0x0A, 0x00, 0x00, 0x00, 0x05}, 0x0F, 0x0F},
    // Eight and nine bytes: every byte lands on the one four places away.
    {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0x0C070605, 0x0506070C},
    {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, 0x0C07060D, 0x06070C0D},
};

} // namespace

TEST(ByteOrder, LoadsFollowTheShiftRule) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const int count = static_cast<int>(c.bytes.size());
        EXPECT_EQ(core::LoadLittleEndian(c.bytes.data(), count), c.littleEndian);
        EXPECT_EQ(core::LoadBigEndian(c.bytes.data(), count), c.bigEndian);
    }
}

TEST(ByteOrder, NoBytesReadAsZero) {
    const std::uint8_t bytes[] = {0x12, 0x34};
    EXPECT_EQ(core::LoadLittleEndian(bytes, 0), 0u);
    EXPECT_EQ(core::LoadBigEndian(bytes, -1), 0u);
    EXPECT_EQ(core::LoadLittleEndian(nullptr, 4), 0u);
    EXPECT_EQ(core::LoadBigEndian(nullptr, 4), 0u);
}
