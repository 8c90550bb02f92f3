/*
 * Builds one heading line from what is known of a tag so far and sends it to the router as level 2
 * text.
 */
#include "app/program/tag_heading.h"

#include "platform/os/os_local_time.h"
#include "router/output_router.h"
#include "tag/bounded_text.h"

#include <cstdio>

namespace {

constexpr int kHeadingSize = 512;

} // namespace

void PrintTagInfo(const TagRecord* tag) {
    if (tag == nullptr) {
        return;
    }
    char line[kHeadingSize];
    BoundedText text(line, sizeof line);
    if (tag->clusterIdLength != 0) {
        text.Append(" Cluster ID: ");
        // A recorded length above kClusterIdCapacity is cut to it, so the loop reads no more bytes
        // than that.
        const int length =
            tag->clusterIdLength < kClusterIdCapacity ? tag->clusterIdLength : kClusterIdCapacity;
        for (int i = 0; i < length; ++i) {
            text.AppendHexByte(tag->clusterId[i]);
        }
    }
    // -1 means not found; a revision of 0 is printed like the others.
    if (tag->clusterRev != -1) {
        text.Append("  Cluster Rev: ");
        text.AppendDecimal(tag->clusterRev);
        text.Append(" ");
    }
    OsDateTime now{};
    OsLocalTime(&now);
    char time[128];
    std::snprintf(time, sizeof time, " Time: %02d/%02d/%04d  %02d:%02d:%02d\n", now.month, now.day,
                  now.year, now.hour, now.minute, now.second);
    text.Append(time);
    OutputRouter(kTextLevel, line);
}
