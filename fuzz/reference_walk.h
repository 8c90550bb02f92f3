// A second, plainly written walk of a whole tag (no pausing) that the walker fuzz target holds
// the real walker against: the handler calls, the result and what the tag record gets.
#pragma once

#include <cstdint>
#include <vector>

#include "core/descriptor_code.h"

struct ObservedCall {
    int flag;
    DescriptorCode code;
    int depth;
    bool operator==(const ObservedCall&) const = default;
};

struct ReferenceWalk {
    int result = 0;
    std::vector<ObservedCall> calls;
    int clusterIdLength = 0;
    std::uint8_t clusterId[11] = {};
    std::int32_t clusterRev = -1;
    // The stored length of each registry variable afterwards, by code (0 = no value).
    std::vector<std::pair<DescriptorCode, int>> storedLengths;
};

// `clusterId` starts as the record's bytes, since a short id overwrites only part of them.
ReferenceWalk WalkForReference(const std::uint8_t* image, int size,
                               const std::uint8_t (&clusterIdBefore)[11]);
