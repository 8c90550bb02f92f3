/*
 * Checks how a 16-bit descriptor code splits into element kind, value type, word class and
 * application area. The kind rows sit on the borders of the low byte: 0x7F is the last data value,
 * 0x80 to 0xFE start a group, and 0xFF alone ends one.
 */
#include "core/descriptor_code.h"

#include <gtest/gtest.h>

TEST(DescriptorCode, LowByteDecidesTheElementKind) {
    struct Case {
        std::uint8_t lowByte;
        bool groupEnd, groupStart, data;
    };
    const Case cases[] = {
        {0x00, false, false, true}, {0x7F, false, false, true}, {0x34, false, false, true},
        {0x80, false, true, false}, {0xC2, false, true, false}, {0xFE, false, true, false},
        {0xFF, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lowByte));
        EXPECT_EQ(IsGroupEnd(c.lowByte), c.groupEnd);
        EXPECT_EQ(IsGroupStart(c.lowByte), c.groupStart);
        EXPECT_EQ(IsDataElement(c.lowByte), c.data);
    }
    // A whole code is judged by its low byte alone: 0x00FF ends a group, 0x2A80 starts one.
    EXPECT_TRUE(IsGroupEndCode(GroupEnd));
    EXPECT_TRUE(IsGroupStartCode(TsBranch));
    EXPECT_TRUE(IsGroupStartCode(ParseData));
    EXPECT_TRUE(IsDataElementCode(TsNetAddress));
    EXPECT_TRUE(IsDataElementCode(0xFF7F));
}

TEST(DescriptorCode, BitFields) {
    // The low byte is the first argument: 0xC2 and 0xCF make 0xCFC2.
    EXPECT_EQ(MakeDescriptorCode(0xC2, 0xCF), ParseData);
    EXPECT_EQ(ValueType(TsNetAddress), 4);
    EXPECT_EQ(WordClass(TsNetAddress), 0x30);
    EXPECT_EQ(WordClass(Location), 0x20);
    EXPECT_EQ(ValueType(Description), 3);
    EXPECT_EQ(ApplicationArea(TsCluster), 0x80);
    // Bit 15 stays with the low byte, while the 0x19 in the rest of the high byte is dropped.
    EXPECT_EQ(ApplicationArea(0x9982), 0x8082);
}
