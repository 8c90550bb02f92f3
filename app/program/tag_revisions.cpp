/*
 * Compares each valid tag that has a cluster id with the others and marks the loser of a pair
 * invalid, so one valid tag per cluster is left.
 */
#include "app/program/tag_revisions.h"

#include "app/program/tag_table.h"

#include <cstring>

namespace {

bool SameCluster(const TagRecord& a, const TagRecord& b) {
    if (a.clusterIdLength != b.clusterIdLength) {
        return false;
    }
    // Both lengths are equal here, so cutting one to the capacity serves for both.
    const int length =
        a.clusterIdLength < kClusterIdCapacity ? a.clusterIdLength : kClusterIdCapacity;
    return std::memcmp(a.clusterId, b.clusterId, static_cast<std::size_t>(length)) == 0;
}

void Supersede(TagRecord& tag, int index, const HideTagWindowFn& hideWindow) {
    tag.valid = 0;
    if (hideWindow) {
        hideWindow(index);
    }
}

} // namespace

void CheckTagRevs(TagTable& table, const HideTagWindowFn& hideWindow) {
    const int count = table.TagCount();
    for (int j = 0; j < count; ++j) {
        TagRecord* tagJ = table.Tag(j);
        if (tagJ == nullptr || tagJ->valid == 0 || tagJ->clusterIdLength == 0) {
            continue;
        }
        for (int k = 0; k < count; ++k) {
            TagRecord* tagK = table.Tag(k);
            if (k == j || tagK == nullptr || tagK->valid == 0 || !SameCluster(*tagJ, *tagK)) {
                continue;
            }
            // Signed, so a revision not found (-1) loses against any found.
            if (tagJ->clusterRev >= tagK->clusterRev) {
                Supersede(*tagK, k, hideWindow);
            } else {
                Supersede(*tagJ, j, hideWindow);
                // A tag that has lost must not supersede others. With revisions 1, 3, 2 at indexes
                // 0 to 2, tag 0 loses to tag 1 and stops; tag 1 then beats tag 2.
                break;
            }
        }
    }
}
