/*
 * Checks the descriptor name table, the search over it and the lookup that turns a code into text.
 * The search is compared with a plain scan for every 16-bit code, which fixes the rule that the
 * first of two rows with one code wins. The lookup gives 1 for a code that has a row and 0 when it
 * has to compose a fallback text. Row positions and names are written out here, so a change to the
 * table has to be repeated in these expectations.
 */
#include "tag/descriptor_name.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tag/descriptor_name_index.h"
#include "tag/descriptor_name_table.h"

namespace {

std::string NameOf(DescriptorCode code, int* result = nullptr) {
    char text[kDescriptorNameTextSize];
    int found = LookupDescriptorName(code, text, sizeof text);
    if (result != nullptr) {
        *result = found;
    }
    return text;
}

// The table read as it is written: the first row with the code, up to the end row.
const DescriptorNameRow* ScanForRow(unsigned code) {
    // The empty name ends the walk before the end row's code is compared, so a search for code 0
    // gives null and not the end row.
    for (const DescriptorNameRow* row = DescriptorNameTable; row->name[0] != '\0'; ++row) {
        if (row->code == code) {
            return row;
        }
    }
    return nullptr;
}

} // namespace

TEST(DescriptorNameTable, HasAllRowsInOrderAndAnEndRow) {
    EXPECT_EQ(DescriptorNameTable[0].code, 0x0001);
    EXPECT_STREQ(DescriptorNameTable[0].name, "Byte array of hex digits");
    EXPECT_EQ(DescriptorNameTable[21].code, 0x8082);
    EXPECT_STREQ(DescriptorNameTable[21].name, "Access Control, Security");
    EXPECT_EQ(DescriptorNameTable[kDescriptorNameRows - 1].code, 0x1802);
    EXPECT_STREQ(DescriptorNameTable[kDescriptorNameRows - 1].name, "SecondsSince1970");
    // kDescriptorNameRows leaves out the end row, which makes it the index of that row.
    EXPECT_EQ(DescriptorNameTable[kDescriptorNameRows].code, 0);
    EXPECT_STREQ(DescriptorNameTable[kDescriptorNameRows].name, "");

    std::set<DescriptorCode> codes;
    int duplicateCodes = 0;
    for (int i = 0; i < kDescriptorNameRows; ++i) {
        const char* name = DescriptorNameTable[i].name;
        EXPECT_GT(std::strlen(name), 0u) << i;
        EXPECT_LE(std::strlen(name), 79u) << i;
        // insert reports false for a code already in the set, so each repeat adds 1 wherever it
        // stands in the table.
        duplicateCodes += codes.insert(DescriptorNameTable[i].code).second ? 0 : 1;
    }
    // Only 0x8082 has two rows.
    EXPECT_EQ(duplicateCodes, 1);
}

TEST(LookupDescriptorName, NamesAndFallbacks) {
    struct Case {
        DescriptorCode code;
        const char* text;
        int result;
    };
    // A fallback names the code in four hex digits and then up to two descriptions of its parts:
    // 0x0000 gets none, 0x3080 one, and 0x1203 the same one twice.
    const Case cases[] = {
        {0x2A80, "TsBranch", 1},
        {0x00FF, "GroupEnd", 1},
        {0x8082, "Access Control, Security", 1},
        {0xCFC2, "ParseData", 1},
        {0x1780, "TimeCalibrate", 1},
        {0xF680, "TimeCalibrate", 1},
        {0x00FD, "Dynamic Data Objects", 1},
        {0x1802, "SecondsSince1970", 1},
        {0x8A82, "ACXDOorOpened", 1},
        {0x0000, "no lookup #0000", 0},
        {0x000C, "no lookup #000C", 0},
        {0x3080, "no lookup #3080, System Control, administration", 0},
        {0x0B34,
         "no lookup #0B34, Varnholt Serial ROM number uncompressed, Noun: Thing (item, component",
         0},
        {0x1203, "no lookup #1203, printable ASCII string, printable ASCII string", 0},
        {0x0520,
         "no lookup #0520, Noun: Place (location, address), Noun: Place (location, address)", 0},
        {0x9982,
         "no lookup #9982, decimal numeric value, leading zero supressed, Access Control, Security",
         0},
        {0x01C2,
         "no lookup #01C2, decimal numeric value, leading zero supressed, Verb: Action (event), "
         "Object",
         0},
        {0x0185,
         "no lookup #0185, Varnholt Serial ROM number compressed (nocrc), Serial-to-Tressel Bridge "
         "Applications",
         0},
        {0x12FF, "no lookup #12FF, Undefined, GroupEnd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int result = -1;
        EXPECT_EQ(NameOf(c.code, &result), c.text);
        EXPECT_EQ(result, c.result);
    }
}

TEST(LookupDescriptorName, LongestFallbackFitsTheAdvisedBuffer) {
    // Low byte 0x0A, bit 15 clear: the password type is found by the first and the third mask.
    const std::string longest = NameOf(0x020A);
    EXPECT_EQ(longest, "no lookup #020A, password (not displayed or masked by * characters, "
                       "password (not displayed or masked by * characters");
    // "no lookup #020A" is 15 characters, and each of the two parts adds ", " and 49 more: 15 + 2
    // * 51 = 117, so the buffer needs 118 with the NUL.
    EXPECT_EQ(longest.size(), 117u);
    EXPECT_EQ(NameOf(0x0185).size(), 101u);
}

TEST(LookupDescriptorName, SmallBufferGetsACutTextAndNothingBeyond) {
    char text[12];
    std::memset(text, '#', sizeof text);
    // Told of 8 bytes out of 12, the lookup may write seven characters and the NUL; the byte at
    // index 8 must stay '#'.
    EXPECT_EQ(LookupDescriptorName(0x3080, text, 8), 0);
    EXPECT_STREQ(text, "no look");
    EXPECT_EQ(text[8], '#');

    // The result says whether the code has a row, not whether the name fitted, so a cut name still
    // gives 1, as does the call without a buffer below.
    EXPECT_EQ(LookupDescriptorName(0x2A80, text, 4), 1);
    EXPECT_STREQ(text, "TsB");

    EXPECT_EQ(LookupDescriptorName(0x2A80, nullptr, 0), 1);
}

TEST(FindDescriptorNameRow, FindsTheRowAScanFindsForEveryCode) {
    int found = 0;
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const DescriptorNameRow* row = FindDescriptorNameRow(code);
        // Compares row addresses, not names, so the later of two rows with one code would fail
        // here. ASSERT stops at the first wrong code instead of reporting thousands.
        ASSERT_EQ(row, ScanForRow(code)) << std::hex << code;
        found += row != nullptr ? 1 : 0;
    }
    // Every row but the later 0x8082 one is somebody's first match.
    EXPECT_EQ(found, kDescriptorNameRows - 1);
    EXPECT_EQ(FindDescriptorNameRow(0x8082), &DescriptorNameTable[21]);
    EXPECT_EQ(FindDescriptorNameRow(0x10000), nullptr);
}
