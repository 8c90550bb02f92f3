/*
 * Checks the functions that render one tag element as one line: a data element, a group start or a
 * group end. Expected lines are compared whole, which fixes indentation, name, byte count and
 * value format together. The formatters give back the length of the line, or 0 and an empty string
 * when there is no value or the line does not fit. A name form of 1 swaps the bracketed listing
 * for a plain name and value.
 */
#include "tag/element_format.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A length-prefixed value.
std::vector<std::uint8_t> Value(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> value(bytes.size() + 1);
    // The count is a single byte, so a value can have at most 255 bytes; 256 would be stored as 0.
    value[0] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), value.begin() + 1);
    return value;
}

std::string DataLine(DescriptorCode code, const std::vector<std::uint8_t>& bytes, int depth = 0,
                     int nameForm = 0) {
    // The '#' filling exposes a missing NUL: the string read back would then be longer than the
    // returned length.
    std::vector<char> out(8192, '#');
    const auto value = Value(bytes);
    int length = FormatDataElement(code, value.data(), depth, nameForm, out.data(),
                                   static_cast<int>(out.size()));
    std::string line = out.data();
    EXPECT_EQ(static_cast<std::size_t>(length), line.size());
    return line;
}

} // namespace

TEST(FormatDataElement, ValueTextByValueType) {
    struct Case {
        DescriptorCode code;
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    // In the five-byte little-endian row, 01 02 03 04 give 0x04030201 and the 05 falls on the
    // lowest byte: 0x01 | 0x05 makes 0x04030205, which is 67305989. The big-endian row with the
    // same bytes gives 0x02030405, or 33752069, since 0x05 | 0x01 is still 0x05. A single 0xFF
    // prints as 255 because only a fourth byte reaches the sign bit.
    const Case cases[] = {
        // 2 and 8: little-endian, printed signed; a fifth byte is OR-ed onto the lowest again.
        {AccessMethod, {0xFF, 0xFF, 0xFF, 0xFF}, "{D: AccessMethod(4)} -1\n"},
        {AccessMethod, {0xFF}, "{D: AccessMethod(1)} 255\n"},
        {AccessMethod, {0x01, 0x02, 0x03, 0x04, 0x05}, "{D: AccessMethod(5)} 67305989\n"},
        {0x0308, {0x10, 0x27}, "{D: ConfigurationDate(2)} 10000\n"},
        // 11: big-endian, the shifts likewise modulo 32: a fifth byte from the end is OR-ed onto
        // the lowest, not pushed out.
        {0x020B, {0x01, 0x02}, "{D: HostPort(2)} 258\n"},
        {0x020B, {0x0A, 0x00, 0x00, 0x00, 0x05}, "{D: HostPort(5)} 15\n"},
        {0x020B, {0x01, 0x02, 0x03, 0x04, 0x05}, "{D: HostPort(5)} 33752069\n"},
        {0x020B, {0x80, 0x00, 0x00, 0x00}, "{D: HostPort(4)} -2147483648\n"},
        // 3: characters, a zero byte shown as a full stop.
        {Description, {'a', 'b', 'c'}, "{D: Description(3)} abc\n"},
        {Description, {'a', 0x00, 'c'}, "{D: Description(3)} a.c\n"},
        // 4: hex from the last byte to the first.
        {TsNetAddress, {0x28, 0x11, 0x22, 0x33}, "{D: TsNetAddress(4)} 33221128\n"},
        // 10: masked.
        {0x011A, {'p', 'w', 'd'}, "{D: UserPassword(3)} ***\n"},
        // Every other type: hex bytes in order.
        {ClusterNum, {0x31, 0xab}, "{D: ClusterNum(2)} 31 AB\n"},
        {0x0507, {0x00, 0x0F}, "{D: PeerEth(2)} 00 0F\n"},
        {0x000C, {0x01}, "{D: no lookup #000C(1)} 01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DataLine(c.code, c.bytes), c.line);
    }
}

TEST(FormatDataElement, HexValueTooLongForTheLine) {
    const std::vector<std::uint8_t> bytes(200, 0xAB);
    // Line so far: 3 * 1260 blanks + "{D: ClusterNum(200)}" (20) = 3800; 3800 + 200 is not over.
    const std::string fits = DataLine(ClusterNum, bytes, 1260);
    // Each byte prints as a blank and two digits, and a newline ends the line: 4401 characters.
    // The limit counts value bytes, not printed width, so a line that passes can be longer than
    // 4000.
    EXPECT_EQ(fits.size(), 3800u + 200u * 3u + 1u);
    // One more level: 3803 + 200 exceeds 4000.
    EXPECT_EQ(DataLine(ClusterNum, bytes, 1261),
              std::string(3783, ' ') + "{D: ClusterNum(200)}TOO LONG\n");
    // Only the hex rendering has the limit.
    EXPECT_EQ(DataLine(TsNetAddress, bytes, 1261).find("TOO LONG"), std::string::npos);
}

TEST(FormatDataElement, NameForm) {
    EXPECT_EQ(DataLine(Description, {'a', 'b', 'c'}, 1, 1), "   Description:  abc\n");
    EXPECT_EQ(DataLine(ClusterRev, {0x05}, 0, 1), "ClusterRev:  5\n");
    // A negative depth indents like depth 0. The name form also leaves out the byte count and puts
    // two blanks before the value.
    EXPECT_EQ(DataLine(ClusterNum, {0x12, 0xAB}, -3, 1), "ClusterNum:  12 AB\n");
}

TEST(FormatDataElement, NoValueGivesNoLine) {
    char out[64];
    // The old text shows that the formatter empties the buffer itself, for a null value as well as
    // for one of length 0.
    std::strcpy(out, "old");
    EXPECT_EQ(FormatDataElement(Description, nullptr, 0, 0, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    const std::uint8_t empty[] = {0};
    std::strcpy(out, "old");
    EXPECT_EQ(FormatDataElement(Description, empty, 0, 0, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST(FormatGroupStart, ListingAndNameForm) {
    char out[256];
    // Two levels of three blanks, "TsSensor: " with 10 characters and the newline make 17.
    EXPECT_EQ(FormatGroupStart(TsSensor, 2, 1, out, sizeof out), 17);
    EXPECT_STREQ(out, "      TsSensor: \n");
    FormatGroupStart(TsCluster, 1, 0, out, sizeof out);
    EXPECT_STREQ(out, "   {G: TsCluster}[\n");
    FormatGroupStart(0x3080, 0, 0, out, sizeof out);
    EXPECT_STREQ(out, "{G: no lookup #3080, System Control, administration}[\n");
}

TEST(FormatGroupStart, DeepAndLongLinesAreWrittenWhole) {
    std::vector<char> out(1024);
    // After 180 blanks come 4 characters of opening, the 101 of the fallback name and 3 of ending:
    // 288 in all.
    int length = FormatGroupStart(0x0185, 60, 0, out.data(), static_cast<int>(out.size()));
    const std::string expected = std::string(180, ' ') +
                                 "{G: no lookup #0185, Varnholt Serial ROM number compressed " +
                                 "(nocrc), Serial-to-Tressel Bridge Applications}[\n";
    EXPECT_EQ(std::string(out.data()), expected);
    EXPECT_EQ(static_cast<std::size_t>(length), expected.size());
}

TEST(FormatGroupEnd, IndentsByCount) {
    char out[32];
    // Six blanks, the bracket and the newline.
    EXPECT_EQ(FormatGroupEnd(2, out, sizeof out), 8);
    EXPECT_STREQ(out, "      ]\n");
    EXPECT_EQ(FormatGroupEnd(0, out, sizeof out), 2);
    EXPECT_STREQ(out, "]\n");
    EXPECT_EQ(FormatGroupEnd(-4, out, sizeof out), 2);
    EXPECT_STREQ(out, "]\n");
}

TEST(Formatters, RoomTestNeedsRoomForTheLineAndItsNul) {
    // "{G: TsSensor}[\n" is 15 characters.
    struct Case {
        int outSize;
        int result;
    };
    // Size 16 holds the 15 characters and the NUL. One byte less gives an empty string, not a cut
    // line, and with size 0 not even the NUL may be written.
    for (const Case& c : {Case{16, 15}, Case{15, 0}, Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.outSize);
        std::vector<char> out(20, '#');
        EXPECT_EQ(FormatGroupStart(TsSensor, 0, 0, out.data(), c.outSize), c.result);
        if (c.outSize > 0) {
            EXPECT_EQ(std::string(out.data()), c.result > 0 ? "{G: TsSensor}[\n" : "");
        }
        // Nothing is written at or past outSize.
        for (int i = c.outSize; i < 20; ++i) {
            EXPECT_EQ(out[static_cast<std::size_t>(i)], '#') << i;
        }
    }
    char small[8];
    const std::uint8_t value[] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(FormatDataElement(Description, value, 0, 1, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // This line has 8 characters, so a buffer of 8 is short by just the NUL.
    EXPECT_EQ(FormatGroupEnd(2, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(Formatters, HugeDepthIsRefusedWithoutWritingIt) {
    char out[64];
    // Three blanks a level would make 6442450941 characters, more than a 32-bit int holds, so the
    // length must not wrap into one that seems to fit.
    EXPECT_EQ(FormatGroupEnd(0x7FFFFFFF, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    const std::uint8_t value[] = {1, 0x05};
    EXPECT_EQ(FormatDataElement(ClusterRev, value, 0x7FFFFFFF, 0, out, sizeof out), 0);
}
