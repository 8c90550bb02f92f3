/*
 * Trims an offered image to its meaningful bytes and loads the result into a record with its
 * cursor and cluster fields reset.
 */
#include "tag/tag_image.h"

#include <cstring>

int TrimTagImage(const std::uint8_t* bytes, int length) {
    if (bytes == nullptr || length < 2 || bytes[0] == 0 || bytes[1] == 0) {
        return 0;
    }
    int kept = length > kTagImageCapacity ? kTagImageCapacity : length;
    // The first two bytes are nonzero, so at least 2 stay: C2 CF 00 05 00 keeps 4.
    while (kept > 0 && bytes[kept - 1] == 0) {
        --kept;
    }
    return kept;
}

int SetTagImage(TagRecord& tag, const std::uint8_t* bytes, int size) {
    if (bytes == nullptr || size < 1 || size > kTagImageCapacity) {
        return 0;
    }
    tag.valid = 0;
    tag.size = size;
    tag.depth = 0;
    tag.position = 0;
    tag.clusterIdLength = 0;
    std::memset(tag.clusterId, 0, sizeof tag.clusterId);
    tag.clusterRev = -1;
    std::memcpy(tag.image, bytes, static_cast<std::size_t>(size));
    std::memset(tag.image + size, 0, sizeof tag.image - static_cast<std::size_t>(size));
    return 1;
}
