// What the compiler says about a source it cannot build, and where: each problem with its line and
// column, and the warnings for settings a walk will not see.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagsource/tag_compiler.h"

namespace {

using tagsource::CompiledTag;
using tagsource::CompileTagSource;

// One source with the place and text of the message expected for it. Lines and columns count from
// 1, and says is looked for anywhere in the message, so a case can name just the part that
// matters.
struct DiagnosticCase {
    const char* what;
    std::string source;
    int line;
    int column;
    const char* says; // a part of the message
};

// Puts all messages on separate lines for the output of a failed check; "t" merely fills the place
// of the file name.
std::string Join(const CompiledTag& tag) {
    std::string all;
    for (const auto& d : tag.diagnostics) {
        all += tagsource::DiagnosticText("t", d) + "\n";
    }
    return all;
}

// Each line compiles to 203 bytes: a two-byte code, a length byte and 200 characters. The four
// leading spaces put the element at column 5.
std::string LongDescriptions(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += "    Description \"" + std::string(200, 'x') + "\"\n";
    }
    return lines;
}

TEST(TagCompiler, NamesEachErrorWithItsLineAndColumn) {
    // Columns count bytes, not characters: in the Latin-1 case the é takes two, which puts the
    // euro sign at 22 instead of 21. The source with a NUL byte is given its length, 34, since a
    // plain literal would end at the NUL. A missing value is reported at column 16, where it would
    // begin one space after the name. An unclosed group is reported where the outermost one opens,
    // because each } closes the innermost group still open.
    const std::vector<DiagnosticCase> cases = {
        {"unknown name", "ParseData {\n    TsSensr {\n    }\n}\n", 2, 5,
         "unknown element name 'TsSensr'"},
        {"name in the wrong case", "ParseData {\n  accessmethod 1\n}\n", 2, 3,
         "did you mean AccessMethod?"},
        {"a name two codes share", "ParseData {\n  TimeCalibrate {\n  }\n}\n", 2, 3,
         "#F680 or #1780"},
        {"bad code", "ParseData {\n  #12G4 01\n}\n", 2, 3, "four hex digits"},
        {"number too big for its width", "ParseData {\n  AccessMethod 300 (1 byte)\n}\n", 2, 16,
         "300 does not fit in 1 byte"},
        {"text where a number belongs", "ParseData {\n  ChannelMask \"three\"\n}\n", 2, 15,
         "ChannelMask takes a decimal number"},
        {"number where text belongs", "ParseData {\n  Description 12\n}\n", 2, 15,
         "Description takes quoted text"},
        {"odd ROM digits", "ParseData {\n  TsNetAddress D6000000004711A\n}\n", 2, 16,
         "ROM as the program prints it"},
        {"NUL byte", std::string("ParseData {\n  Description \"a\0b\"\n}\n", 34), 2, 17,
         "a NUL byte"},
        {"ROM of 2 bytes", "ParseData {\n  TsNetAddress 5B00\n}\n", 2, 16, "'5B00' is not"},
        {"hex byte of three digits", "ParseData {\n  ClusterNum 44 455\n}\n", 2, 17,
         "'455' is neither"},
        {"value longer than its variable", "ParseData {\n  ChannelMask [01 02 03 04 05]\n}\n", 2,
         15, "ChannelMask holds at most 4 bytes"},
        {"missing value", "ParseData {\n  AccessMethod\n}\n", 2, 16, "[] for an empty one"},
        {"text not closed", "ParseData {\n  Description \"Office\n}\n", 2, 15, "text not closed"},
        {"bad escape", "ParseData {\n  Description \"a\\qb\"\n}\n", 2, 17, "unknown escape"},
        // Text is the tag's 8-bit Latin-1: a character beyond it, or bytes that are no UTF-8.
        {"character beyond Latin-1", "ParseData {\n  Description \"Caf\xC3\xA9 \xE2\x82\xAC\"\n}\n",
         2, 22, "'\xE2\x82\xAC' (U+20AC) is no Latin-1 character"},
        {"bytes that are no UTF-8",
         "ParseData {\n  Description \"a\xE9"
         "b\"\n}\n",
         2, 17, "not UTF-8"},
        {"group not closed", "ParseData {\n  TsCluster {\n    TsSensor {\n    }\n}\n", 1, 1,
         "ParseData is not closed"},
        {"a } too many", "ParseData {\n}\n}\n", 3, 1, "closes no group"},
        {"data written as a group", "ParseData {\n  Description {\n  }\n}\n", 2, 15,
         "Description is a data element"},
        {"group without its brace", "ParseData {\n  TsSensor\n}\n", 2, 3, "TsSensor is a group"},
        {"group end by name", "ParseData {\n  GroupEnd\n}\n", 2, 3, "close a group with }"},
        {"tag not begun by ParseData", "TsCluster {\n}\n", 1, 1, "begins with ParseData"},
        {"element after the outer group", "ParseData {\n}\nDescription \"x\"\n", 3, 1,
         "nothing after it is walked"},
        {"trailing inside the tag", "ParseData {\n  trailing 01\n}\n", 2, 3,
         "after the } that closes ParseData"},
        {"over 1024 bytes", "ParseData {\n" + LongDescriptions(6) + "}\n", 7, 5,
         "passes 1024 bytes here (1221 in all)"},
        {"registered groups 51 deep",
         "ParseData {\n" +
             [] {
                 std::string nested;
                 for (int i = 0; i < 50; ++i) {
                     nested += "TsBranch {\n";
                 }
                 for (int i = 0; i < 50; ++i) {
                     nested += "}\n";
                 }
                 return nested;
             }() +
             "}\n",
         51, 1, "nest 51 deep here"},
    };
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CompiledTag tag = CompileTagSource(c.source);
        EXPECT_FALSE(tag.ok);
        // A source with an error yields no partial image.
        EXPECT_TRUE(tag.image.empty());
        ASSERT_FALSE(tag.diagnostics.empty());
        // One error must match in line, column and text together. Others may stand beside it,
        // since one mistake can lead to more than one message; a warning does not count as a
        // match.
        bool found = false;
        for (const auto& d : tag.diagnostics) {
            if (!d.warning && d.line == c.line && d.column == c.column &&
                d.message.find(c.says) != std::string::npos) {
                found = true;
            }
        }
        EXPECT_TRUE(found) << Join(tag);
    }
}

// The walker calls the cluster's and the branch's handler at the group's start, so settings
// written inside come after that call. Groups within an unregistered one such as #3080 get no call
// at all. Such a tag can still be built, so the compiler warns and leaves ok true.
TEST(TagCompiler, WarnsOfSettingsTheWalkDoesNotSeeButStillBuilds) {
    const std::vector<DiagnosticCase> cases = {
        {"cluster settings inside the cluster",
         "ParseData {\n  TsCluster {\n    ClusterNum 31 32\n    TsSensor {\n    }\n  }\n}\n", 3, 5,
         "ClusterNum inside TsCluster comes too late"},
        {"branch settings inside the branch",
         "ParseData {\n  TsBranch {\n    AccessMethod 8\n  }\n}\n", 3, 5,
         "put it before TsBranch {"},
        {"sensor inside a group the walk passes over",
         "ParseData {\n  #3080 {\n    TsSensor {\n    }\n  }\n}\n", 3, 5,
         "TsSensor inside #3080 is passed over"},
    };
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CompiledTag tag = CompileTagSource(c.source);
        EXPECT_TRUE(tag.ok) << Join(tag);
        // Exactly one message, so the rest of the source raises nothing; the check is fatal
        // because the lines below read the first entry.
        ASSERT_EQ(tag.diagnostics.size(), 1u) << Join(tag);
        EXPECT_TRUE(tag.diagnostics[0].warning);
        EXPECT_EQ(tag.diagnostics[0].line, c.line);
        EXPECT_EQ(tag.diagnostics[0].column, c.column);
        EXPECT_NE(tag.diagnostics[0].message.find(c.says), std::string::npos) << Join(tag);
    }
}

TEST(TagCompiler, DiagnosticTextNamesFileLineAndColumn) {
    const CompiledTag tag = CompileTagSource("ParseData {\n  Bogus 1\n}\n");
    ASSERT_EQ(tag.diagnostics.size(), 1u);
    // The whole string is compared here, which fixes the form file:line:column: severity: message.
    // The file name comes from the caller, as the compiler is given nothing but the source text.
    EXPECT_EQ(tagsource::DiagnosticText("room.tagsrc", tag.diagnostics[0]),
              "room.tagsrc:2:3: error: unknown element name 'Bogus'");
}

// After an error the compiler goes on with the next line, so an unknown name, a bad number and a
// missing text are all found in one run. Each broken line gives one message, in source order, and
// the 1 left over after the unknown name adds none.
TEST(TagCompiler, ReportsEveryBrokenLineNotOnlyTheFirst) {
    const CompiledTag tag =
        CompileTagSource("ParseData {\n  Bogus 1\n  AccessMethod x\n  Description 5\n}\n");
    ASSERT_EQ(tag.diagnostics.size(), 3u) << Join(tag);
    EXPECT_EQ(tag.diagnostics[0].line, 2);
    EXPECT_EQ(tag.diagnostics[1].line, 3);
    EXPECT_EQ(tag.diagnostics[2].line, 4);
}

} // namespace
