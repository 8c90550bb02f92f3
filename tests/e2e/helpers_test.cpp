// The pieces the scenarios stand on: the difference report a failing golden gives, the commented
// hex of local tag files, and the window text view of a transcript.
#include "tests/e2e/golden_file.h"
#include "tests/e2e/hex_image.h"
#include "tests/e2e/transcript_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(DescribeDifference, NamesTheFirstDifferingLineWithBothTexts) {
    struct Case {
        const char* what;
        std::string expected;
        std::string actual;
        std::string report; // empty: equal
    };
    // The reports are compared whole, so the marks, the numbering and the blanks are all part of
    // what is pinned. Where one text is shorter, its side still gets a line, with the placeholder
    // as its text.
    const Case cases[] = {
        {"equal", "a\nb\n", "a\nb\n", ""},
        {"changed line", "head\nRESULT:  21.5 Celcius\nfoot\n",
         "head\nRESULT:  21.5 Celsius\nfoot\n",
         "first difference at line 2 (expected 3 lines, got 3):\n"
         "  1: head\n"
         "- 2: RESULT:  21.5 Celcius\n"
         "+ 2: RESULT:  21.5 Celsius\n"
         "  3: foot\n"},
        {"missing last line", "a\nb\n", "a\n",
         "first difference at line 2 (expected 2 lines, got 1):\n"
         "  1: a\n"
         "- 2: b\n"
         "+ 2: (no line: the text ended)\n"},
        {"extra first line", "", "x\n",
         "first difference at line 1 (expected 0 lines, got 1):\n"
         "- 1: (no line: the text ended)\n"
         "+ 1: x\n"},
        {"only the last line feed", "a\nb\n", "a\nb",
         "the lines are equal; only the line feed at the end differs (expected one)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeDifference(c.expected, c.actual), c.report) << c.what;
    }
}

TEST(DescribeDifference, ShowsAFewLinesFromTheFirstDifferenceOnly) {
    std::string expected;
    std::string actual;
    for (int i = 1; i <= 40; ++i) {
        expected += "line " + std::to_string(i) + "\n";
        actual += "line " + std::to_string(i == 10 ? 99 : i) + "\n";
    }
    const std::string report = DescribeDifference(expected, actual);
    // Searching backwards from position 0 can match only there, so this asks whether the report
    // starts with the text.
    EXPECT_EQ(report.rfind("first difference at line 10 ", 0), 0u) << report;
    EXPECT_NE(report.find("  9: line 9\n"), std::string::npos) << report;
    EXPECT_NE(report.find("- 10: line 10\n+ 10: line 99\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  15: line 15\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("line 16"), std::string::npos) << report;
    EXPECT_EQ(report.find("line 8\n"), std::string::npos) << report;
}

TEST(ParseCommentedHex, ReadsPairsAndSkipsCommentsAndBlanks) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Covers what may stand around pairs: both cases of digits, a tab, a carriage return, two
    // pairs run together (4C43), and a comment that ends with the text instead of a line feed.
    ASSERT_TRUE(ParseCommentedHex("# a tag\nC2 cf  # ParseData [\n\t01 07 02 4C43\r\nFF # ]",
                                  &bytes, &error))
        << error;
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xC2, 0xCF, 0x01, 0x07, 0x02, 0x4C, 0x43, 0xFF}));

    // Text without any pair is a success, and the eight bytes from the call before are replaced by
    // none.
    ASSERT_TRUE(ParseCommentedHex("# nothing but a comment\n", &bytes, &error)) << error;
    EXPECT_TRUE(bytes.empty());
}

TEST(ParseCommentedHex, RefusesAnythingElseWithItsLineAndKeepsTheBytes) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"C2 CF\n0G", "line 2: 'G' is neither a hex digit nor a blank (comments start with '#')"},
        {"C2 C F", "line 1: a hex digit without its pair"},
        {"C2\nC\nCF", "line 2: a hex digit without its pair"},
        {"C2\nCF\n0", "line 3: a hex digit without its pair at the end"},
        {"C2 CF # fine\nC# not a pair", "line 2: a hex digit without its pair"},
        {"C2,CF", "line 1: ',' is neither a hex digit nor a blank (comments start with '#')"},
    };
    for (const Case& c : cases) {
        // The preset byte shows that a refusal leaves the caller's bytes alone, even when good
        // pairs came before the error.
        std::vector<std::uint8_t> bytes = {0x55};
        std::string error;
        EXPECT_FALSE(ParseCommentedHex(c.text, &bytes, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(bytes, std::vector<std::uint8_t>{0x55}) << c.text;
    }
}

TEST(WindowTextView, DropsStatusTextsAndKeepsTextPassEndsAndBoxes) {
    // The level is the word right after the window, so "main 0" and "tag12 0" lines go, while
    // "main 2 0 and more" stays because its 0 is already text. "tag 0" stays as well, since "tag"
    // without a number names no window. The status with "\\n" holds a backslash and an n, not a
    // line break, so it is dropped as one line. A text line that is empty after its level is kept.
    const std::string transcript = "main 2 Tressel Sensor GUI 1.00\n"
                                   "main 0 Aquire a session --> \n"
                                   "main 2 0 and more\n"
                                   "tag12 0 Session aquired\\n\n"
                                   "tag12 2    RESULT: (set branch) 1\n"
                                   "tag 0 not a window\n"
                                   "endpass tag12\n"
                                   "box Tressel Sensor Application: text\n"
                                   "main 2 \n";
    EXPECT_EQ(WindowTextView(transcript), "main 2 Tressel Sensor GUI 1.00\n"
                                          "main 2 0 and more\n"
                                          "tag12 2    RESULT: (set branch) 1\n"
                                          "tag 0 not a window\n"
                                          "endpass tag12\n"
                                          "box Tressel Sensor Application: text\n"
                                          "main 2 \n");
}

} // namespace
