// Values as a person writes them, and the bytes each gives in the tag.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagsource/tag_compiler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The value bytes of the one data element of "ParseData { <line> }".
Bytes ValueOf(const std::string& line) {
    // A line that does not compile fails here and gives an empty value, so a case that expects no
    // bytes cannot pass by accident.
    const tagsource::CompiledTag tag =
        tagsource::CompileTagSource("ParseData {\n" + line + "\n}\n");
    EXPECT_TRUE(tag.ok) << line;
    if (!tag.ok || tag.image.size() < 6) {
        return {};
    }
    // Skips two bytes of group code, two of element code and one of length, and drops the closing
    // FF. Six bytes is thus the smallest image, with an empty value.
    return Bytes(tag.image.begin() + 5, tag.image.end() - 1);
}

TEST(TagSourceValues, EachTypeReadsAsItsValueTypePrints) {
    // 513 is 0x0201 and is stored low byte first as 01 02, while 258 is 0x0102 and #000B stores it
    // high byte first, also as 01 02. A width in brackets pads the number: -1 alone takes one
    // byte, with (4 bytes) it takes four. Addresses are written high byte first and stored
    // reversed.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"AccessMethod 1", {0x01}},
        {"AccessMethod 0", {0x00}},
        {"ClusterRev 513", {0x01, 0x02}},
        {"ClusterRev 1 (2 bytes)", {0x01, 0x00}},
        {"SecondsSince1970 1709280000", {0x00, 0x8B, 0xE1, 0x65}},
        {"ChannelMask -1 (4 bytes)", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"ChannelMask -1", {0xFF}},
        {"#000B 258", {0x01, 0x02}}, // big-endian integer
        {"#000B 1 (3 bytes)", {0x00, 0x00, 0x01}},
        {"Description \"Office\"", {'O', 'f', 'f', 'i', 'c', 'e'}},
        {"Description \"a\\\"b\" \"\\\\\\x00\"", {'a', '"', 'b', '\\', 0x00}},
        {"Description \"// not a comment\"",
         Bytes{'/', '/', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}},
        {"Description \"\"", {}},
        {"UserPassword \"pw\"", {'p', 'w'}},
        {"TsNetAddress D6000000004711A2", {0xA2, 0x11, 0x47, 0x00, 0x00, 0x00, 0x00, 0xD6}},
        {"ClusterNum 44 45 4d 4F 01 // DEMO", {0x44, 0x45, 0x4D, 0x4F, 0x01}},
        {"InitState rom:D6000000004711A2 0E",
         {0xA2, 0x11, 0x47, 0x00, 0x00, 0x00, 0x00, 0xD6, 0x0E}},
        {"PageNumber [01 02 03 04 05 06 07 08 09]",
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}},
        {"TsNetAddress []", {}},
    };
    for (const auto& [line, bytes] : cases) {
        EXPECT_EQ(ValueOf(line), bytes) << line;
    }
}

TEST(TagSourceValues, ElementBytesAreCodeLowByteFirstThenLength) {
    const tagsource::CompiledTag tag = tagsource::CompileTagSource(
        "// comment line\nParseData {\n\tTsCluster {}\n    #0B34 AB\n}\n");
    ASSERT_TRUE(tag.ok);
    // The empty group gives its code 80 2D and an FF at once; #0B34 gives 34 0B, the length 01 and
    // the value AB. The last FF closes ParseData.
    EXPECT_EQ(tag.image, (Bytes{0xC2, 0xCF, 0x80, 0x2D, 0xFF, 0x34, 0x0B, 0x01, 0xAB, 0xFF}));
}

} // namespace
