// Builds TagRecords from byte lists for the tag tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tag/tag_image.h"
#include "tag/tag_record.h"

// Sets size to the full byte count even when the list is longer than the image array; the copy
// then stops at the array's end. The fields are written directly instead of through SetTagImage,
// so a test can also build an empty image, which SetTagImage refuses.
inline TagRecord MakeTag(const std::vector<std::uint8_t>& bytes) {
    TagRecord tag;
    tag.size = static_cast<int>(bytes.size());
    for (std::size_t i = 0; i < bytes.size() && i < sizeof tag.image; ++i) {
        tag.image[i] = bytes[i];
    }
    return tag;
}

// Keeps the parts in the order given, and an empty part adds nothing.
inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Gives an empty list when times is 0 or less.
inline std::vector<std::uint8_t> Repeat(const std::vector<std::uint8_t>& part, int times) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The 39-byte tag of the listing example.
inline const std::vector<std::uint8_t> kListingExample = {
    0xC2, 0xCF, 0x80, 0x2D, 0x01, 0x07, 0x02, 0x31, 0x32, 0x02, 0x17, 0x01, 0x05,
    0x03, 0x05, 0x03, 0x61, 0x62, 0x63, 0x80, 0x2B, 0x34, 0x01, 0x08, 0x28, 0x11,
    0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x02, 0x16, 0x01, 0x01, 0xFF, 0xFF, 0xFF};

// The 33-byte tag of the walk example.
inline const std::vector<std::uint8_t> kWalkExample = {
    0xC2, 0xCF, 0x01, 0x07, 0x02, 0x31, 0x32, 0x02, 0x17, 0x01, 0x05,
    0x80, 0x2D, 0x80, 0x2B, 0x02, 0x16, 0x01, 0x01, 0x34, 0x01, 0x08,
    0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xFF, 0xFF, 0xFF};
