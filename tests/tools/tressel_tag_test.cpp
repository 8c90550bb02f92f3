// tressel-tag as a person runs it: output, messages and exit status.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The tests run list, walk and name on example files and on byte strings written to a scratch
// folder, then compare stdout, stderr and status. The file commands first refuse what is not an
// image at all, and only then does list print elements or walk report group calls. Status 1 means
// the content was read but is refused or incomplete, 2 wrong usage or an unreadable file.
const std::string kTool = TRESSEL_TAG_PATH;
const std::string kExamples = TRESSEL_EXAMPLE_TAGS_DIR;

// Keeps stdout, stderr and status apart in the result, since the tests check which of the two
// streams a text went to.
Finished Tag(const std::vector<std::string>& args) {
    return RunChild(kTool, args);
}

// The raw part shows 16 bytes a row, each followed by a space even at the end of a row: 16 + 16 +
// 7 = 39. The form of a value depends on its element: ClusterNum as hex bytes, ClusterRev as a
// number, Description as text, and the ROM, stored as 28 11 to 77, with its last byte first. The
// three FF at the end close TsSensor, TsCluster and ParseData.
const char kSampleClusterListing[] = "RAW TAG: (size 39)\n"
                                     "C2 CF 80 2D 01 07 02 31 32 02 17 01 05 03 05 03 \n"
                                     "61 62 63 80 2B 34 01 08 28 11 22 33 44 55 66 77 \n"
                                     "02 16 01 01 FF FF FF \n"
                                     "\n"
                                     "{G: ParseData}[\n"
                                     "   {G: TsCluster}[\n"
                                     "      {D: ClusterNum(2)} 31 32\n"
                                     "      {D: ClusterRev(1)} 5\n"
                                     "      {D: Description(3)} abc\n"
                                     "      {G: TsSensor}[\n"
                                     "         {D: TsNetAddress(8)} 7766554433221128\n"
                                     "         {D: AccessMethod(1)} 1\n"
                                     "      ]\n"
                                     "   ]\n"
                                     "]\n";

// A count of 0 gives an empty result.
Bytes Repeat(const Bytes& part, int times) {
    Bytes all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace

TEST(TresselTagList, ListsTheSampleExactly) {
    Finished run = Tag({"list", kExamples + "/sample-cluster.tagd"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kSampleClusterListing);
    EXPECT_EQ(run.err, "");
}

TEST(TresselTagList, TrailingZerosAreDroppedAndOnlyTheFirst1024BytesRead) {
    ScratchFolder dir;
    // The 00 near the end has an FF after it and must be kept: only zeros after the last non-zero
    // byte are dropped. That leaves 12 of the 512 bytes.
    const Bytes sample = {0xC2, 0xCF, 0x80, 0x2D, 0x01, 0x07, 0x02, 0x31, 0x32, 0xFF, 0x00, 0xFF};
    Finished padded = Tag({"list", dir.WriteBytes("padded", Concat({sample, Bytes(500, 0)}))});
    EXPECT_EQ(padded.status, 0);
    EXPECT_EQ(padded.out.substr(0, 19), "RAW TAG: (size 12)\n");

    // A byte past the first 1024 is never read, so the zeros before it are trailing.
    Bytes beyond = Concat({sample, Bytes(1100, 0)});
    // If the tool read this far, the last non-zero byte would be at index 1050 and the size would
    // come out as 1051 instead of 12.
    beyond[1050] = 0xFF;
    Finished cut = Tag({"list", dir.WriteBytes("beyond", beyond)});
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.out.substr(0, 19), "RAW TAG: (size 12)\n");

    // There are no zeros to drop here, so the size shows the read limit itself. The FF at index 2
    // already closes ParseData, and the bytes after it do not spoil the status.
    Bytes full(1500, 0xFF);
    full[0] = 0xC2;
    full[1] = 0xCF;
    Finished big = Tag({"list", dir.WriteBytes("big", full)});
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.out.substr(0, 21), "RAW TAG: (size 1024)\n");
}

TEST(TresselTagList, RefusedImagesGiveAReasonAndNoListing) {
    struct Case {
        Bytes bytes;
        const char* reason;
    };
    // The length is judged before zeros are dropped: 1024 zeros are refused for their first byte,
    // not for being too short. The second byte has its own check, even where a non-zero byte
    // follows it.
    const Case cases[] = {
        {{}, "shorter than 2 bytes"},
        {{0xC2}, "shorter than 2 bytes"},
        {Bytes(1024, 0), "first byte is 0"},
        {{0xC2, 0x00, 0xFF}, "second byte is 0"},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string path = dir.WriteBytes("refused", c.bytes);
        // Both commands must refuse an image with the same words, and walk must not print even its
        // result lines.
        for (const char* command : {"list", "walk"}) {
            Finished run = Tag({command, path});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "tressel-tag: " + path + ": not a tag image: " + c.reason + "\n");
        }
    }
}

TEST(TresselTagList, WhatDoesNotListIsPrintedAsListedWithStatus1) {
    ScratchFolder dir;
    // Not a tag at all: a message, no listing.
    const std::string notTagPath = dir.WriteBytes("not-a-tag", {0x01, 0x02, 0x03});
    Finished notTag = Tag({"list", notTagPath});
    EXPECT_EQ(notTag.status, 1);
    EXPECT_EQ(notTag.out, "");
    EXPECT_EQ(notTag.err,
              "tressel-tag: " + notTagPath + ": not a tag: it does not start with C2 CF\n");

    // A data element of length 0 stops the listing after the lines before it.
    Finished empty =
        Tag({"list", dir.WriteBytes("empty-value", {0xC2, 0xCF, 0x03, 0x05, 0x00, 0xFF})});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "RAW TAG: (size 6)\nC2 CF 03 05 00 FF \n\n{G: ParseData}[\n");

    // 500 nested groups need more room than the listing has.
    Bytes deep = Concat({{0xC2, 0xCF}, Repeat({0x80, 0x2A}, 500), Repeat({0xFF}, 21)});
    Finished tooDeep = Tag({"list", dir.WriteBytes("deep", deep)});
    EXPECT_EQ(tooDeep.status, 1);
    EXPECT_LT(tooDeep.out.size(), 14096u);
    // The output must stop at the end of a line, not in the middle of one.
    EXPECT_EQ(tooDeep.out.back(), '\n');
}

TEST(TresselTagList, TruncatedTagListsWhatIsWhole) {
    ScratchFolder dir;
    // Description claims 3 bytes but only 61 is left, so it is not listed. Unlike a length of 0,
    // running out of bytes still counts as success for list.
    Finished run =
        Tag({"list", dir.WriteBytes("cut", {0xC2, 0xCF, 0x80, 0x2D, 0x03, 0x05, 0x03, 0x61})});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "RAW TAG: (size 8)\nC2 CF 80 2D 03 05 03 61 \n\n"
                       "{G: ParseData}[\n   {G: TsCluster}[\n");
}

TEST(TresselTagWalk, WalkExampleCallByCall) {
    Finished run = Tag({"walk", kExamples + "/walk-example.tagd"});
    EXPECT_EQ(run.status, 0);
    // Each call line has a number for the event, the nesting depth and the group's name. The event
    // is 4 when a group opens and 8 when it closes. TsSensor is reported only at its close, so its
    // line stands between the two of the cluster around it.
    EXPECT_EQ(run.out, "call 4 1 TsCluster\n"
                       "call 8 2 TsSensor\n"
                       "call 8 1 TsCluster\n"
                       "result 1\n"
                       "cluster-id 3132\n"
                       "cluster-rev 5\n");
    EXPECT_EQ(run.err, "");
}

TEST(TresselTagWalk, IncompleteWalks) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string out;
    };
    // Every case ends with result 0, yet id and revision keep what was read before the walk
    // stopped; - and -1 stand for values not met. In the unclosed case the only FF closes
    // TsBranch, so ParseData stays open, but the id AB is still shown. In the too-long-value case
    // revision 9 is read first, then the 5-byte value of the next element stops the walk.
    const Case cases[] = {
        {"unclosed",
         {0xC2, 0xCF, 0x80, 0x2A, 0xFF, 0x01, 0x07, 0x01, 0xAB},
         "call 4 1 TsBranch\ncall 8 1 TsBranch\nresult 0\ncluster-id AB\ncluster-rev -1\n"},
        {"not-a-tag", {0x01, 0x02, 0xFF}, "result 0\ncluster-id -\ncluster-rev -1\n"},
        {"too-long-value",
         {0xC2, 0xCF, 0x02, 0x17, 0x01, 0x09, 0x02, 0x14, 0x05, 1, 2, 3, 4, 5, 0xFF},
         "result 0\ncluster-id -\ncluster-rev 9\n"},
        // The 50th nested registered group finds the group stack full: no call for it.
        {"too-deep", Concat({{0xC2, 0xCF}, Repeat({0x80, 0x2A}, 50), Repeat({0xFF}, 51)}),
         [] {
             std::string out;
             // All 50 groups and ParseData are properly closed by the 51 FF, so depth is the only
             // reason to fail. The walk stops at the 50th opening, before it reaches an FF, which
             // is why there are 49 opening calls and no closing ones.
             for (int depth = 1; depth <= 49; ++depth) {
                 out += "call 4 " + std::to_string(depth) + " TsBranch\n";
             }
             return out + "result 0\ncluster-id -\ncluster-rev -1\n";
         }()},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finished run = Tag({"walk", dir.WriteBytes(c.name, c.bytes)});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(TresselTagName, NamesAndFallbacks) {
    // Codes are given high byte first, while a tag stores the low byte first: 0x2A80 is 80 2A in
    // an image. The prefix and the case of the digits make no difference. A code without a name of
    // its own is printed with four digits, so 0 becomes #0000, followed by further text where
    // there is some.
    Finished run = Tag({"name", "0x2A80", "2a80", "0X00FF", "8082", "0", "3080", "0x0B34"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "TsBranch\nTsBranch\nGroupEnd\nAccess Control, Security\nno lookup #0000\n"
                       "no lookup #3080, System Control, administration\n"
                       "no lookup #0B34, Varnholt Serial ROM number uncompressed, Noun: Thing "
                       "(item, component\n");
}

TEST(TresselTagName, CodeThatIsNotHexOrTooBigIsBadUsage) {
    for (const char* code : {"xyz", "10000", "0x", "", "0x1FFFF", "-1", "2A80h", "0x2A 80"}) {
        SCOPED_TRACE(code);
        // A valid code comes first on purpose. Empty stdout then shows that the whole argument
        // list is checked before a name is printed.
        Finished run = Tag({"name", "2A80", code});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("not a hex code"), std::string::npos);
    }
}

TEST(TresselTag, UsageHelpAndUnreadableFiles) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool helpOnStdout;
    };
    // Help that was asked for is a result and goes to stdout with status 0, also after a command.
    // Otherwise the message goes to stderr with status 2, whether the command is unknown, the
    // number of arguments is wrong or the file cannot be read. The path / exists but is a folder,
    // so it tests a different failure from the missing file.
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{"list", "--help"}, 0, true},
        {{"walk", "--help"}, 0, true},
        {{"name", "--help"}, 0, true},
        {{}, 2, false},
        {{"lsit", "x"}, 2, false},
        {{"list"}, 2, false},
        {{"list", "a", "b"}, 2, false},
        {{"walk"}, 2, false},
        {{"name"}, 2, false},
        {{"list", "/nonexistent/tag"}, 2, false},
        {{"walk", "/nonexistent/tag"}, 2, false},
        {{"list", "/"}, 2, false},
    };
    for (const Case& c : cases) {
        // The case without arguments has no first element to name, so it needs a label of its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        Finished run = Tag(c.args);
        EXPECT_EQ(run.status, c.status);
        if (c.helpOnStdout) {
            EXPECT_EQ(run.out.rfind("Usage: tressel-tag", 0), 0u);
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("tressel-tag"), std::string::npos);
        }
    }
}
