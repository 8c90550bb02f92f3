/*
 * Checks how raw bytes become the image of a TagRecord: which beginnings are refused, how trailing
 * zeros are trimmed and what loading resets. TrimTagImage returns the number of bytes to keep,
 * while SetTagImage copies into the record and answers 1, or 0 for a size it refuses.
 */
#include "tag/tag_image.h"

#include <vector>

#include <gtest/gtest.h>

TEST(TagRecord, FreshRecordHasNoClusterIdAndNoRevision) {
    TagRecord tag;
    tag.image[0] = 0xC2;
    EXPECT_EQ(tag.clusterIdLength, 0);
    EXPECT_EQ(tag.clusterRev, -1);
    EXPECT_EQ(tag.valid, 0);
    EXPECT_EQ(sizeof tag.image, 1025u);
    EXPECT_EQ(sizeof tag.clusterId, 11u);
}

// A zero in either of the first two bytes gives 0. After that just the zeros at the end go, so C2
// CF 00 05 00 keeps its inner zero and 4 bytes.
TEST(TrimTagImage, RefusesAndTrimsAsTheTagTable) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int kept;
    };
    const Case cases[] = {
        {{}, 0},
        {{0xC2}, 0},
        {{0x00, 0xCF, 0x01}, 0},
        {{0xC2, 0x00, 0x01}, 0},
        {{0xC2, 0xCF}, 2},
        {{0xC2, 0xCF, 0x00, 0x00}, 2},
        {{0xC2, 0xCF, 0x00, 0x05, 0x00}, 4},
        // Not a tag, but not refused here: the listing decides.
        {{0x01, 0x02, 0x03}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimTagImage(c.bytes.data(), static_cast<int>(c.bytes.size())), c.kept);
    }
    EXPECT_EQ(TrimTagImage(nullptr, 4), 0);
}

TEST(TrimTagImage, LooksAtNoMoreThanTheImageCapacity) {
    std::vector<std::uint8_t> bytes(1024, 0);
    for (int i = 0; i < 200; ++i) {
        bytes[static_cast<std::size_t>(i)] = 0x11;
    }
    EXPECT_EQ(TrimTagImage(bytes.data(), 1024), 200);

    // With no zeros to trim, the count is capped at 1024, one less than the array's 1025 bytes.
    std::vector<std::uint8_t> longer(1100, 0x11);
    EXPECT_EQ(TrimTagImage(longer.data(), 1100), 1024);
}

TEST(SetTagImage, HoldsTheImageWithNoClusterFound) {
    // These fields start with leftover values so that the reset can be seen.
    TagRecord tag;
    tag.clusterIdLength = 3;
    tag.clusterRev = 7;
    tag.position = 9;
    tag.image[5] = 0x55;
    const std::uint8_t bytes[] = {0xC2, 0xCF, 0xFF};
    EXPECT_EQ(SetTagImage(tag, bytes, 3), 1);
    EXPECT_EQ(tag.size, 3);
    EXPECT_EQ(tag.position, 0);
    EXPECT_EQ(tag.clusterIdLength, 0);
    EXPECT_EQ(tag.clusterRev, -1);
    EXPECT_EQ(tag.image[2], 0xFF);
    EXPECT_EQ(tag.image[5], 0);

    // A refused size leaves the earlier image's size in place.
    EXPECT_EQ(SetTagImage(tag, bytes, 0), 0);
    EXPECT_EQ(SetTagImage(tag, bytes, 1025), 0);
    EXPECT_EQ(tag.size, 3);
}
