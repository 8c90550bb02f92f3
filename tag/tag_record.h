// One tag held in memory: its image, the cursor the listing and the walker move through it, and
// the cluster id and revision the walker finds in it.
#pragma once

#include <cstdint>

// Largest meaningful image; the image array has one spare byte.
inline constexpr int kTagImageCapacity = 1024;
inline constexpr int kClusterIdCapacity = 11;

struct TagRecord {
    std::int32_t valid = 0;           // 1 = walked every pass; 0 = superseded by another revision
    std::int32_t size = 0;            // meaningful bytes in image (1 to kTagImageCapacity)
    std::int32_t depth = 0;           // group nesting depth: cursor of the listing and the walker
    std::int32_t position = 0;        // offset in image of the next element
    std::uint8_t clusterIdLength = 0; // meaningful bytes in clusterId; 0 = not found yet
    std::uint8_t clusterId[kClusterIdCapacity] = {};
    std::int32_t clusterRev = -1; // -1 = not found yet
    std::uint8_t image[kTagImageCapacity + 1] = {};
};

// The part of `image` the listing and the walker may read: `size`, kept within the array so that
// a record filled in by hand can never send them past it.
inline int TagImageSize(const TagRecord& tag) {
    if (tag.size < 0) {
        return 0;
    }
    return tag.size > kTagImageCapacity ? kTagImageCapacity : tag.size;
}
