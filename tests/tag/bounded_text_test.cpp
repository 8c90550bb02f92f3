/*
 * Checks a text builder that writes only what fits its buffer but goes on counting the full
 * length. Apply turns the steps of a table row into calls on the builder, so the same steps can be
 * replayed against many buffer sizes. A second test covers text with a NUL inside and a builder
 * that has no buffer at all.
 */
#include "tag/bounded_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One step of a line: a run, a repeat, a hex byte or a number.
struct Step {
    // The kind decides which fields count: kRun reads text, kRepeat the first character of text
    // and number, the other two number alone.
    enum Kind { kRun, kRepeat, kHex, kDecimal } kind;
    std::string text;
    std::int64_t number;
};

void Apply(BoundedText& line, const Step& step) {
    switch (step.kind) {
    case Step::kRun:
        line.Append(step.text.data(), static_cast<std::int64_t>(step.text.size()));
        return;
    case Step::kRepeat:
        line.AppendRepeat(step.text[0], step.number);
        return;
    case Step::kHex:
        line.AppendHexByte(static_cast<std::uint8_t>(step.number));
        return;
    case Step::kDecimal:
        line.AppendDecimal(static_cast<std::int32_t>(step.number));
        return;
    }
}

} // namespace

// Whatever the buffer size, the buffer holds the longest prefix of the whole text that fits with
// its NUL, nothing is written past the size, and the length counts every character.
TEST(BoundedText, EveryBufferSizeHoldsTheLongestPrefixThatFits) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string whole;
    };
    const Case cases[] = {
        {"runs",
         {{Step::kRun, "RAW TAG", 0}, {Step::kRun, "", 0}, {Step::kRun, ": (", 0}},
         "RAW TAG: ("},
        {"repeat then run", {{Step::kRepeat, " ", 6}, {Step::kRun, "]\n", 0}}, "      ]\n"},
        {"hex bytes",
         {{Step::kHex, "", 0x0F}, {Step::kRun, " ", 0}, {Step::kHex, "", 0xC2}},
         "0F C2"},
        {"numbers",
         {{Step::kDecimal, "", -2147483648LL},
          {Step::kRun, " ", 0},
          {Step::kDecimal, "", 0},
          {Step::kRun, " ", 0},
          {Step::kDecimal, "", 2147483647}},
         "-2147483648 0 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int wholeSize = static_cast<int>(c.whole.size());
        // "RAW TAG: (" has 10 characters, so sizes 0 to 12 are tried: 10 is still too small
        // because of the NUL, and 11 is the first that fits.
        for (int size = 0; size <= wholeSize + 2; ++size) {
            SCOPED_TRACE(size);
            // The four extra '#' bytes lie past the size the builder is told, so a write beyond it
            // shows up below.
            std::vector<char> buffer(static_cast<std::size_t>(size) + 4, '#');
            BoundedText line(buffer.data(), size);
            for (const Step& step : c.steps) {
                Apply(line, step);
            }
            EXPECT_EQ(line.Length(), wholeSize);
            EXPECT_EQ(line.Fits(), size > wholeSize);
            // With size 0 there is no room even for the NUL, so the buffer cannot be read as a
            // string.
            if (size > 0) {
                const std::size_t kept = static_cast<std::size_t>(std::min(size - 1, wholeSize));
                EXPECT_EQ(std::string(buffer.data()), c.whole.substr(0, kept));
            }
            for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) {
                EXPECT_EQ(buffer[i], '#') << i;
            }
        }
    }
}

TEST(BoundedText, RunMayHoldNulsAndANullBufferOnlyCounts) {
    char buffer[8] = "#######";
    BoundedText line(buffer, sizeof buffer);
    // The explicit length makes the 'b' after the NUL part of the text; stopping at the NUL would
    // give length 1.
    line.Append("a\0b", 3);
    EXPECT_EQ(line.Length(), 3);
    EXPECT_EQ(buffer[2], 'b');
    EXPECT_EQ(buffer[3], '\0');

    BoundedText counted(nullptr, 100);
    counted.Append("abc", 3);
    // The total does not fit in 32 bits, so this also pins the width of the length.
    counted.AppendRepeat('x', 1'000'000'000'000);
    EXPECT_EQ(counted.Length(), 1'000'000'000'003);
    EXPECT_FALSE(counted.Fits());
}
