// The RESULT lines and the element lines, printed straight from hand-made script results and
// registry values.
#include "cluster_fixture.h"

#include "cluster/indent.h"
#include "cluster/print_element.h"
#include "cluster/report_line.h"
#include "cluster/result_reports.h"
#include "registry/variable_registry.h"

#include <cstring>

namespace {

using Lines = std::vector<std::string>;

class Reports : public ClusterTest {};

// Lays each word out as four bytes, lowest first, which is how the count and velocity reports read
// a script result: 1000 (0x3E8) becomes E8 03 00 00.
Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes bytes;
    for (std::uint32_t word : words) {
        for (int k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
        }
    }
    return bytes;
}

// ROM k of a made-up list: family 0x28, serial k, printed as "00000000000k..28".
std::string ListRom(int k) {
    // The serial is k + 1, so index 0 prints as 0000000000000128 and no ROM in the list has serial
    // 0.
    return NumberedRom(static_cast<unsigned>(k + 1), 0x28);
}

// An InitState value of count ROMs, eight bytes each with the family byte first, in the order that
// the bits of the result refer to.
Bytes RomList(int count) {
    Bytes roms;
    for (int k = 0; k < count; ++k) {
        const Bytes rom = RomBytes(ListRom(k));
        roms.insert(roms.end(), rom.begin(), rom.end());
    }
    return roms;
}

// The entries follow each other without a separator, and each keeps its index in the full list:
// {0, 2} gives "(0) ...(2) ...".
std::string Listed(std::initializer_list<int> ks) {
    std::string text;
    for (int k : ks) {
        text += "(" + std::to_string(k) + ") " + ListRom(k);
    }
    return text;
}

TEST(AppendIndent, ThreeBlanksPerLevelWithinTheBuffer) {
    struct Case {
        // Depth 3 wants nine blanks, but a size of 5 leaves room for four and the terminator, and
        // a size of 1 for the terminator alone. A negative depth counts as 0.
        int size, depth, written;
    } cases[] = {{64, 0, 0}, {64, 1, 3}, {64, 3, 9}, {64, -2, 0}, {5, 3, 4}, {1, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " depth " + std::to_string(c.depth));
        char text[80];
        // The array is larger than the biggest size tried, so text[c.size] can be read in each
        // case and must still hold its 'x'.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(AppendIndent(text, c.size, c.depth), c.written);
        EXPECT_EQ(std::string(text), std::string(static_cast<std::size_t>(c.written), ' '));
        EXPECT_EQ(text[c.size], 'x') << "nothing written beyond the buffer";
    }
}

TEST_F(Reports, PrintElementShowsNamesAndStoredValues) {
    SetVariable(Description, {'a', 'b', 'c'});
    SetVariable(TsNetAddress, RomBytes(kThermometer));
    SetVariable(InitState, Bytes(255, 0xAB)); // 765 characters of hex: no room
    PrintElement(TsSensor, 2);
    PrintElement(Description, 1);
    PrintElement(TsNetAddress, 0);
    PrintElement(UnitName, 1); // no value
    PrintElement(InitState, 1);
    // A group code prints its bare name, a text its characters, and an address the ROM as printed,
    // with the byte order turned round. UnitName without a value and InitState with too long a one
    // give no line at all, not even a name.
    EXPECT_EQ(recorder.lines, (Lines{"      TsSensor: ", "   Description:  abc",
                                     std::string("TsNetAddress:  ") + kThermometer}));
}

TEST_F(Reports, Temperature) {
    struct Case {
        // Fahrenheit is Celsius x 9 / 5 + 32, so 21.5 gives 38.7 + 32 = 70.7. Both numbers are
        // padded to five characters, which is why 125.0 and -10.0 have one blank less in front
        // than they would with two digits.
        float celsius;
        int depth;
        const char* line;
    } cases[] = {
        {25.0f, 0, "RESULT: (temperature)  25.0 Celcius,   77.0 Fahrenhiet"},
        {-10.0f, 0, "RESULT: (temperature) -10.0 Celcius,   14.0 Fahrenhiet"},
        {21.5f, 3, "         RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet"},
        {125.0f, 1, "   RESULT: (temperature) 125.0 Celcius,  257.0 Fahrenhiet"},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        ReportTemperature(c.celsius, c.depth);
        EXPECT_EQ(recorder.lines, Lines{c.line});
    }
}

TEST_F(Reports, LevelAndActivityShowTheMaskedChannelsInOrder) {
    struct Case {
        void (*report)(const std::uint8_t*, int, int);
        // Byte 0 holds one bit per channel and byte 1 the mask of channels to show. {0x01, 0x03}
        // shows channels 0 and 1, with only channel 0 HIGH; with a mask of 0 only the title is
        // left.
        Bytes result;
        int depth;
        const char* line;
    } cases[] = {
        {ReportLevel, {0x01, 0x03}, 0, "RESULT: (level) Channel(0)-HIGH Channel(1)-LOW "},
        {ReportLevel, {0x01, 0x00}, 0, "RESULT: (level) "},
        {ReportLevel, {0x02, 0x02}, 2, "      RESULT: (level) Channel(1)-HIGH "},
        // Only bits 0 and 1 are ever filled: a channel from 2 on shows LOW.
        {ReportLevel, {0x03, 0x84}, 0, "RESULT: (level) Channel(2)-LOW Channel(7)-LOW "},
        {ReportActivity, {0x02, 0x03}, 1, "   RESULT: (activity) Channel(0)-NO Channel(1)-YES "},
        {ReportActivity, {0x00, 0x00}, 0, "RESULT: (activity) "},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        c.report(c.result.data(), static_cast<int>(c.result.size()), c.depth);
        EXPECT_EQ(recorder.lines, Lines{c.line});
    }
}

// Bit k of the result, counted from the lowest bit of byte 0, belongs to ROM k in InitState.
// {0x00, 0x09} sets bits 0 and 3 of byte 1, which are ROMs 8 and 11. Bits without a whole ROM
// behind them are passed over: two ROMs and four more bytes list nothing for bit 2.
TEST_F(Reports, OnListNamesEveryRomWhoseBitIsSet) {
    struct Case {
        const char* name;
        int roms;     // whole ROMs in InitState
        int extra;    // bytes after them
        Bytes onBits; // the script's result
        std::string listed;
    } cases[] = {
        {"three ROMs, bits 0x05", 3, 0, {0x05}, Listed({0, 2})},
        {"none on", 3, 0, {0x00}, ""},
        // Eight ROMs or fewer print as they always did: byte 0 alone decides.
        {"eight of twelve from byte 0", 12, 0, {0xFF}, Listed({0, 1, 2, 3, 4, 5, 6, 7})},
        {"twelve all present", 12, 0, {0xFF, 0x0F}, Listed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
        {"ninth and twelfth", 12, 0, {0x00, 0x09}, Listed({8, 11})},
        {"bits past the list", 2, 0, {0xFF, 0xFF}, Listed({0, 1})},
        {"a cut-off ROM at the end", 2, 4, {0x07}, Listed({0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        Bytes initState = RomList(c.roms);
        initState.insert(initState.end(), static_cast<std::size_t>(c.extra), 0x5A);
        SetVariable(InitState, initState);
        ReportOnList(c.onBits.data(), static_cast<int>(c.onBits.size()), 1);
        // The pieces are joined before comparing because a long list takes more than one line: all
        // twelve ROMs make 273 characters, and a piece holds 251.
        EXPECT_EQ(recorder.Joined(), "   RESULT: (ordered 'on' list) " + c.listed);
    }
}

TEST_F(Reports, OnListOfThirtyOneRomsIsPrintedWhole) {
    // 31 is the most whole ROMs that a value of up to 255 bytes can hold.
    SetVariable(InitState, RomList(31)); // 248 bytes
    // These are 400 bits for 31 ROMs, so the length of InitState has to end the list, not the
    // length of the result.
    const Bytes allOn(50, 0xFF);
    ReportOnList(allOn.data(), static_cast<int>(allOn.size()), 2);
    std::string expected = "      RESULT: (ordered 'on' list) ";
    for (int k = 0; k < 31; ++k) {
        expected += Listed({k});
    }
    EXPECT_EQ(recorder.lines.size(), 3u) << "one line of 675 characters, in pieces of 251";
    EXPECT_EQ(recorder.Joined(), expected);
}

TEST_F(Reports, OnListWithoutInitStateListsNothing) {
    const Bytes allOn(50, 0xFF);
    ReportOnList(allOn.data(), static_cast<int>(allOn.size()), 0);
    // A null result of length 0 still prints the title.
    ReportOnList(nullptr, 0, 0);
    EXPECT_EQ(recorder.lines,
              (Lines{"RESULT: (ordered 'on' list) ", "RESULT: (ordered 'on' list) "}));
}

// The four words are first time, first count, second time and second count, with times in
// milliseconds. The plain case counts 50 in 500 ms, which is 100 a second. Differences are taken
// modulo 2^32: from 0xFFFFFFF6 to 10 is 20 counts, and from 0xFFFFFF38 to 300 is 500 ms, so both
// wrapped cases give 40. The scaled case is 20 counts in 500 ms, 40 a second, times 15. Equal
// times give 0.0 instead of a division by zero.
TEST_F(Reports, VelocityIsCountsPerSecondScaled) {
    struct Case {
        const char* name;
        Bytes result;
        Bytes m, d, unit;
        const char* line;
    } cases[] = {
        {"plain", Words({1000, 100, 1500, 150}), {}, {}, {}, "RESULT: (velocity) 100.0 "},
        {"t1 = t2", Words({1000, 100, 1000, 150}), {}, {}, {}, "RESULT: (velocity)   0.0 "},
        {"counter wrapped",
         Words({1000, 0xFFFFFFF6u, 1500, 10}),
         {},
         {},
         {},
         "RESULT: (velocity)  40.0 "},
        {"tick count wrapped",
         Words({0xFFFFFF38u, 100, 300, 120}),
         {},
         {},
         {},
         "RESULT: (velocity)  40.0 "},
        {"scaled with unit",
         Words({1000, 1000, 1500, 1020}),
         {15},
         {1},
         {'r', 'p', 'm'},
         "RESULT: (velocity) 600.0 rpm"},
        {"scale factors of 0 count as 1",
         Words({1000, 0, 1250, 10}),
         {0},
         {0, 0},
         {},
         "RESULT: (velocity)  40.0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry keeps its values from one case to the next. An empty field in the table
        // means that the variable is not set at all, and a factor that is not set counts as 1.
        ClearVariable(ScaleFactorM);
        ClearVariable(ScaleFactorD);
        ClearVariable(UnitName);
        if (!c.m.empty())
            SetVariable(ScaleFactorM, c.m);
        if (!c.d.empty())
            SetVariable(ScaleFactorD, c.d);
        if (!c.unit.empty())
            SetVariable(UnitName, c.unit);
        recorder.Clear();
        ReportVelocity(c.result.data(), static_cast<int>(c.result.size()), 0);
        EXPECT_EQ(recorder.lines, Lines{c.line});
    }
}

// The count is the second word of the result; the 5000 in front of it does not enter into the
// value. Factors may have one to four bytes, lowest first, so 00 00 01 00 is 65536 and a count of
// 2 gives 131072. The largest count must be taken as unsigned and in more than float precision,
// since a float would round it to 4294967296.
TEST_F(Reports, CountIsScaledByMOverD) {
    struct Case {
        const char* name;
        std::uint32_t count;
        Bytes m, d;
        const char* line;
    } cases[] = {
        {"10 x 1/3", 10, {1}, {3}, "RESULT: (count)   3.3 rev"},
        {"D of one byte 0x02", 7, {}, {0x02}, "RESULT: (count)   3.5 rev"},
        {"no factors", 10, {}, {}, "RESULT: (count)  10.0 rev"},
        {"four-byte M", 2, {0x00, 0x00, 0x01, 0x00}, {}, "RESULT: (count) 131072.0 rev"},
        {"largest count", 0xFFFFFFFFu, {}, {}, "RESULT: (count) 4294967295.0 rev"},
    };
    SetVariable(UnitName, {'r', 'e', 'v'});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearVariable(ScaleFactorM);
        ClearVariable(ScaleFactorD);
        if (!c.m.empty())
            SetVariable(ScaleFactorM, c.m);
        if (!c.d.empty())
            SetVariable(ScaleFactorD, c.d);
        recorder.Clear();
        const Bytes result = Words({5000, c.count, 0, 0});
        ReportCount(result.data(), static_cast<int>(result.size()), 0);
        EXPECT_EQ(recorder.lines, Lines{c.line});
    }
}

TEST_F(Reports, UnitNameIsShownAsItStands) {
    const Bytes result = Words({5000, 10, 0, 0});
    ReportCount(result.data(), static_cast<int>(result.size()), 0); // no unit: the blank stays
    // The percent signs must come out as they are, so the unit may not be used as a format string.
    SetVariable(UnitName, {'%', 's', '%', 'n', '%', 'd'});
    ReportCount(result.data(), static_cast<int>(result.size()), 0);
    // The text before the unit has 22 characters, so 229 of the 255 fit into the first piece of
    // 251 and 26 go into the next.
    SetVariable(UnitName, Bytes(255, 'u'));
    ReportCount(result.data(), static_cast<int>(result.size()), 0);
    EXPECT_EQ(recorder.lines,
              (Lines{"RESULT: (count)  10.0 ", "RESULT: (count)  10.0 %s%n%d",
                     "RESULT: (count)  10.0 " + std::string(229, 'u'), std::string(26, 'u')}));
}

// Words and bytes beyond the given length count as 0. With one word the count is missing, and with
// one byte the channel mask is, so ReportLevel shows no channel even though its level bits are
// set.
TEST_F(Reports, ShortResultsReadAsZeros) {
    const Bytes oneWord = Words({1234});
    ReportCount(oneWord.data(), static_cast<int>(oneWord.size()), 0);
    ReportVelocity(oneWord.data(), static_cast<int>(oneWord.size()), 0);
    const Bytes oneByte = {0x03};
    ReportLevel(oneByte.data(), 1, 0);
    EXPECT_EQ(recorder.lines,
              (Lines{"RESULT: (count)   0.0 ", "RESULT: (velocity)   0.0 ", "RESULT: (level) "}));
}

TEST_F(Reports, DepthsNoWalkGivesStayInsideTheLine) {
    // Depth 1000 asks for 3000 blanks. The indent fills the line up to its terminator and leaves
    // no room for the result text.
    ReportTemperature(21.5f, 1000);
    EXPECT_EQ(recorder.Joined(), std::string(kReportLineSize - 1, ' '));
    recorder.Clear();
    SetVariable(InitState, RomList(31));
    const Bytes allOn(50, 0xFF);
    // Three times this depth is over three million blanks. The list may be built longer than a
    // single line, but here too nothing except blanks may come out.
    ReportOnList(allOn.data(), static_cast<int>(allOn.size()), 1 << 20);
    EXPECT_EQ(recorder.Joined().find_first_not_of(' '), std::string::npos);
}

} // namespace
