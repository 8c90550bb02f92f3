/*
 * Checks the text ListTag writes for a tag: a size line, a hex image in rows of 16 bytes, then an
 * indented tree of groups and data elements. The List helpers run it in a guarded buffer and
 * return its result with the text, and Tree and Lines cut that text up for comparison. Running out
 * of image bytes still counts as a finished listing with result 1, while a refused tag, a zero
 * length or a full buffer gives 0. The tag's position and depth show where a listing stopped.
 */
#include "tag/tag_listing.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tag_bytes.h"

namespace {

struct Listing {
    int result;
    std::string text;
};

// Takes the tag by reference so that the caller can check its position and depth afterwards. The
// 16 extra '#' characters act as a guard zone behind the size ListTag is told.
Listing List(TagRecord& tag, int textSize = kTagListingTextSize) {
    std::vector<char> text(static_cast<std::size_t>(textSize) + 16, '#');
    int result = ListTag(tag, text.data(), textSize);
    // Nothing is written past the size the listing was given.
    for (std::size_t i = static_cast<std::size_t>(textSize); i < text.size(); ++i) {
        EXPECT_EQ(text[i], '#') << i;
    }
    // The text is read as a C string, so ListTag has to leave a NUL within textSize, also when it
    // stops early.
    return {result, text.data()};
}

// Lists a temporary tag, for tests that need nothing but the result and the text.
Listing List(const std::vector<std::uint8_t>& bytes, int textSize = kTagListingTextSize) {
    TagRecord tag = MakeTag(bytes);
    return List(tag, textSize);
}

// The tree part: everything after the hex image's closing empty line.
std::string Tree(const std::string& text) {
    // The first empty line ends the hex image. With a size that is a multiple of 16 a second one
    // follows, and the tree returned here would begin with a newline.
    const std::size_t end = text.find("\n\n");
    return end == std::string::npos ? "" : text.substr(end + 2);
}

// A newline at the very end adds no empty last entry, so the final newline has to be checked
// separately.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(ListTag, WorkedExampleLineByLine) {
    TagRecord tag = MakeTag(kListingExample);
    Listing listing = List(tag);
    ASSERT_EQ(listing.result, 1);
    // Codes are stored low byte first, so 80 2D is 2D80, TsCluster. The net address is printed
    // from its last byte to its first: 28 11 ... 77 becomes 7766554433221128.
    const std::vector<std::string> expected = {
        "RAW TAG: (size 39)",
        "C2 CF 80 2D 01 07 02 31 32 02 17 01 05 03 05 03 ",
        "61 62 63 80 2B 34 01 08 28 11 22 33 44 55 66 77 ",
        "02 16 01 01 FF FF FF ",
        "",
        "{G: ParseData}[",
        "   {G: TsCluster}[",
        "      {D: ClusterNum(2)} 31 32",
        "      {D: ClusterRev(1)} 5",
        "      {D: Description(3)} abc",
        "      {G: TsSensor}[",
        "         {D: TsNetAddress(8)} 7766554433221128",
        "         {D: AccessMethod(1)} 1",
        "      ]",
        "   ]",
        "]",
    };
    EXPECT_EQ(Lines(listing.text), expected);
    EXPECT_EQ(listing.text.back(), '\n');
    EXPECT_EQ(tag.position, 39);
    EXPECT_EQ(tag.depth, 0);
}

TEST(ListTag, HexImageOfAMultipleOf16LeavesTwoEmptyLines) {
    std::vector<std::uint8_t> bytes = {0xC2, 0xCF};
    bytes.resize(16, 0x00);
    bytes[14] = 0xFF;
    bytes[15] = 0xFF;
    Listing listing = List(bytes);
    EXPECT_EQ(listing.text.substr(0, 20), "RAW TAG: (size 16)\nC");
    // The full row brings its own newline before the two that close the hex image; 39 bytes,
    // ending in a partial row, give a single empty line.
    EXPECT_NE(listing.text.find("FF FF \n\n\n{G: ParseData}[\n"), std::string::npos);
}

TEST(ListTag, RefusesWhatDoesNotBeginAsATag) {
    for (const auto& bytes : std::vector<std::vector<std::uint8_t>>{
             {0xC2, 0xCE, 0xFF}, {0xCF, 0xC2, 0xFF}, {0x00, 0x00}, {0xC2}}) {
        TagRecord tag = MakeTag(bytes);
        // Values a fresh listing would not leave, to show that a refusal touches neither field.
        tag.position = 5;
        tag.depth = 2;
        Listing listing = List(tag);
        EXPECT_EQ(listing.result, 0);
        EXPECT_EQ(listing.text, "Data is not parse-able\n");
        EXPECT_EQ(tag.position, 5);
        EXPECT_EQ(tag.depth, 2);
    }
}

TEST(ListTag, ElementsCutOffByTheEndAreLeftOut) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* tree;
    };
    const Case cases[] = {
        // Code without its high byte.
        {{0xC2, 0xCF, 0x80}, "{G: ParseData}[\n"},
        // Data element without its length byte.
        {{0xC2, 0xCF, 0x03, 0x05}, "{G: ParseData}[\n"},
        // Data element with a value byte missing.
        {{0xC2, 0xCF, 0x03, 0x05, 0x03, 0x61, 0x62}, "{G: ParseData}[\n"},
        // Unclosed groups are simply not closed.
        {{0xC2, 0xCF, 0x80, 0x2D, 0x02, 0x17, 0x01, 0x05},
         "{G: ParseData}[\n   {G: TsCluster}[\n      {D: ClusterRev(1)} 5\n"},
    };
    for (const Case& c : cases) {
        Listing listing = List(c.bytes);
        // Here a cut-off image is no failure, unlike in WalkTag, which returns 0 for one.
        EXPECT_EQ(listing.result, 1);
        EXPECT_EQ(Tree(listing.text), c.tree);
    }
}

TEST(ListTag, ExtraGroupEndsLoseTheirIndentationAndTheListingGoesOn) {
    Listing listing = List({0xC2, 0xCF, 0xFF, 0xFF, 0xFF, 0x02, 0x17, 0x01, 0x05, 0x80, 0x2B});
    EXPECT_EQ(listing.result, 1);
    EXPECT_EQ(Tree(listing.text), "{G: ParseData}[\n]\n]\n]\n{D: ClusterRev(1)} 5\n"
                                  "{G: TsSensor}[\n");
}

TEST(ListTag, DataElementOfLengthZeroStopsTheListing) {
    TagRecord tag = MakeTag({0xC2, 0xCF, 0x03, 0x05, 0x00, 0xFF});
    Listing listing = List(tag);
    EXPECT_EQ(listing.result, 0);
    EXPECT_EQ(Tree(listing.text), "{G: ParseData}[\n");
    // Position 4 is just past the code 03 05, with the zero length byte not consumed. WalkTag
    // accepts the same empty element.
    EXPECT_EQ(tag.position, 4);
}

TEST(ListTag, LineThatDoesNotFitStopsWithTheCompleteLinesKept) {
    TagRecord tag = MakeTag(kListingExample);
    // The same tag is listed again below, which works because each listing begins at the start of
    // the image and not at the position left behind.
    const std::string full = List(tag).text;
    const std::size_t lineStart = full.find("      {D: Description(3)} abc\n");
    ASSERT_NE(lineStart, std::string::npos);
    // Six spaces, 19 characters for the braces and name, a space, abc and the newline make 30.
    const int lineLength = 30;
    // The line needs room for itself and its NUL.
    for (int room : {1, lineLength}) {
        SCOPED_TRACE(room);
        Listing cut = List(tag, static_cast<int>(lineStart) + room);
        EXPECT_EQ(cut.result, 0);
        EXPECT_EQ(cut.text, full.substr(0, lineStart));
        EXPECT_EQ(tag.position, 15); // just past the code of the element that did not fit
    }
    EXPECT_EQ(List(tag, static_cast<int>(lineStart) + lineLength + 1).text,
              full.substr(0, lineStart + lineLength));
}

TEST(ListTag, BufferTooSmallForTheHexImageIsCutSafely) {
    Listing cut = List(kListingExample, 30);
    EXPECT_EQ(cut.result, 0);
    // The hex part may be cut within a byte, unlike the tree: 19 characters of header and 10 of
    // hex, with the NUL, fill the 30.
    EXPECT_EQ(cut.text, "RAW TAG: (size 39)\nC2 CF 80 2");
}

TEST(ListTag, LargestTagFitsTheTagTableBuffer) {
    // 1024 bytes: the header and hex part take 3159 characters; 511 nested unknown groups
    // would need far more room than remains, so the listing stops at a line that does not fit.
    std::vector<std::uint8_t> bytes = {0xC2, 0xCF};
    // Each pass adds one group start of 2 bytes, so 511 passes take the image from 2 bytes to
    // 1024.
    while (bytes.size() + 2 <= 1024) {
        bytes.push_back(0x80);
        bytes.push_back(0x30);
    }
    bytes.resize(1024, 0xFF);
    Listing listing = List(bytes);
    EXPECT_EQ(listing.result, 0);
    EXPECT_LT(listing.text.size(), static_cast<std::size_t>(kTagListingTextSize));
    // The header takes 21 characters, the bytes 3 * 1024 = 3072, and 63 row ends come before the
    // last row's newline: 21 + 3072 + 63 = 3156.
    EXPECT_EQ(listing.text.find("\n\n"), 3156u);
}

TEST(ListTag, ZeroByteInATextValueShowsAsAFullStop) {
    // A zero copied as it is would end the C string there and hide the rest of the listing.
    Listing listing = List({0xC2, 0xCF, 0x03, 0x05, 0x03, 'a', 0x00, 'c', 0xFF});
    EXPECT_EQ(listing.result, 1);
    EXPECT_EQ(Tree(listing.text), "{G: ParseData}[\n   {D: Description(3)} a.c\n]\n");
}
