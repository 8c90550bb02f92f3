/*
 * Checks how a text is cut into lines, each handed to a callback: at every line feed, and after
 * 251 characters where none comes sooner. The callback collects the lines into a vector, which is
 * compared with the expected pieces.
 */
#include "router/output_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Also checks for each text that the returned count equals the number of callback calls.
std::vector<std::string> Split(const char* text) {
    std::vector<std::string> lines;
    int count = SplitOutputLines(
        text,
        [](const char* line, void* context) {
            // The callback takes no captures, so the vector travels through the context pointer.
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        },
        &lines);
    EXPECT_EQ(count, static_cast<int>(lines.size()));
    return lines;
}

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(OutputLines, SplitsAtLineFeedsAndCutsLongLines) {
    const std::string x251(251, 'x');
    // A line feed ends a line and does not begin another, so "abc\n" is one line. One that comes
    // right after a full piece of 251 adds no empty line either. 600 characters give 251, 251 and
    // 98.
    const SplitCase cases[] = {
        {"two line feeds give an empty line", "a\n\nb", {"a", "", "b"}},
        {"one character, no line feed", "q", {"q"}},
        {"a final line feed adds no empty line", "abc\n", {"abc"}},
        {"a lone line feed is one empty line", "\n", {""}},
        {"trailing empty line kept", "a\n\n", {"a", ""}},
        {"600 characters",
         std::string(600, 'y'),
         {std::string(251, 'y'), std::string(251, 'y'), std::string(98, 'y')}},
        {"exactly 251 and a line feed", x251 + "\n", {x251}},
        {"252 characters", x251 + "z", {x251, "z"}},
        {"502 then a line feed", x251 + x251 + "\nend", {x251, x251, "end"}},
        {"other control bytes pass through", "\t\r\x01\xFF%s%n", {"\t\r\x01\xFF%s%n"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(Split(c.text.c_str()), c.lines) << c.name;
    }
}

TEST(OutputLines, EmptyOrNullTextGivesNoLine) {
    EXPECT_TRUE(Split("").empty());
    EXPECT_TRUE(Split(nullptr).empty());
}

} // namespace
