// The discovery step: one device of the network per run, until a tag file is read or the search
// ends.
#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "platform/zolt/zolt.h"
#include "router/output_router.h"
#include "script/step_context.h"

#include <cstdio>

namespace {

// The search's answer for "run again for the next device".
constexpr int kSearchInterim = 2;

// "Tag file found on " and the current device's ROM, last byte first.
void ReportTagFound() {
    std::int16_t words[8] = {}; // word 0 of 0: read the current ROM
    ZTRom(BusSession, DriverStateBuffer, words);
    char line[64];
    int used = std::snprintf(line, sizeof line, "Tag file found on ");
    for (int i = 7; i >= 0; --i) {
        used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%02X",
                              static_cast<unsigned>(words[i] & 0xFF));
    }
    std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "\n");
    OutputRouter(kTextLevel, line);
}

} // namespace

int ReadTagStep(const StepContext& ctx) {
    const int answer = SearchTagFile(ctx.stepCounter, ctx.result, ctx.size);
    if (answer == kSearchInterim) {
        SetStepMessage(ctx, "Interum step in tag search complete");
        return StepRun;
    }
    if (ctx.size >= 2 && ctx.result[0] != 0 && ctx.result[1] != 0) {
        ReportTagFound();
    }
    SetStepMessage(ctx, "Tag search complete ");
    return StepNext;
}
