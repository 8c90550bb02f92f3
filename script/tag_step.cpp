// The discovery step: one device of the network per run, until a tag file is read or the search
// ends.
#include "bus/device_transactions.h"
#include "bus/segment_conversion.h"
#include "bus/tag_file_search.h"
#include "core/rom.h"
#include "router/output_router.h"
#include "script/step_context.h"

#include <cstdint>
#include <cstdio>

namespace {

// The search's answer for "run again for the next device".
constexpr int kSearchInterim = 2;

// "Tag file found on " and the current device's ROM, last byte first.
void ReportTagFound() {
    std::uint8_t rom[core::kRomSize];
    ReadCurrentRom(rom);
    char hex[core::kRomTextSize];
    RomToHex(hex, rom);
    char line[64];
    std::snprintf(line, sizeof line, "Tag file found on %s\n", hex);
    OutputRouter(kTextLevel, line);
}

} // namespace

int ReadTagStep(const StepContext& ctx) {
    // Discovery begins every pass: the thermometers' last conversion belongs to the pass before.
    SegmentChanged();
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
