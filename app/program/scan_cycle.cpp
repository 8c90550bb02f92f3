#include "app/program/scan_cycle.h"

#include "app/program/tag_heading.h"
#include "app/program/tag_table.h"
#include "bus/segment_conversion.h"
#include "cluster/sensor_readings.h"
#include "platform/os/os_utc_time.h"
#include "readings/reading_sink.h"
#include "router/output_router.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"
#include "tag/tag_walker.h"

std::int32_t ScanState = Discover;
std::int32_t FirstWalk = 0;

namespace {

// The readings state of the tag walk under way, and the pass its readings go into until the pass
// ends: part of the scan's state as CurrentTag is.
TagWalkReadings tagWalk;
ReadingPass pass;

void DiscoverTick(TagTable& table) {
    std::uint8_t found[kDiscoveryResultSize];
    if (RunScript(DiscoveryScript, found, sizeof found) != 0) {
        table.AddTag(found, sizeof found);
    }
    // The pass goes on even when discovery found nothing, so tags already in the table are still
    // walked.
    ScanState = NextTag;
    CurrentTag = 0;
}

// CurrentTag is a slot of the table while it holds one.
void NextTagTick(const TagTable& table) {
    TagRecord* tag = table.Tag(CurrentTag);
    if (tag == nullptr) {
        ScanState = EndPass;
        return;
    }
    if (tag->valid != 0) {
        PrintTagInfo(tag);
        FirstWalk = 1;
        ScanState = Walk;
    } else {
        // The state stays NextTag, so skipping an invalid tag costs one tick.
        ++CurrentTag;
    }
}

void WalkTick(const TagTable& table, ReadingSink* sink) {
    TagRecord* tag = table.Tag(CurrentTag);
    if (FirstWalk != 0) {
        tagWalk.BeginTag();
    }
    int result = kWalkStopped;
    if (tag != nullptr) {
        // The step's readings go into the pass as the sensor reports make them.
        const WalkReadingsBinding binding(tagWalk, sink != nullptr ? &pass : nullptr);
        result = WalkTag(*tag, FirstWalk, 0);
    }
    FirstWalk = 0;
    if (result != kWalkPaused) {
        ++CurrentTag;
        ScanState = NextTag;
    }
}

void EndPassTick(TagTable& table, const HideTagWindowFn& hideWindow, ReadingSink* sink) {
    CurrentTag = kMainWindowTarget;
    // Moving the target back to the main window closes the last tag window's pass.
    OutputRouter(kTextLevel, "");
    CheckTagRevs(table, hideWindow);
    // The pass's readings are complete: the sinks get it whole, a store commits it as one.
    pass.endedMs = OsUtcMilliseconds();
    if (sink != nullptr) {
        sink->PassEnded(pass);
    }
    pass.items.clear();
    ScanState = Discover;
}

} // namespace

std::int32_t ScanTick(TagTable& table, const HideTagWindowFn& hideWindow, ReadingSink* sink) {
    // Saved first because the handlers change ScanState, and the caller recognises a finished pass
    // by EndPass.
    const std::int32_t state = ScanState;
    switch (state) {
    case Discover:
        DiscoverTick(table);
        break;
    case NextTag:
        NextTagTick(table);
        break;
    case Walk:
        WalkTick(table, sink);
        break;
    case EndPass:
        EndPassTick(table, hideWindow, sink);
        break;
    default:
        break;
    }
    return state;
}

bool ScanTickWaits() {
    return CurrentConvertMode() == ConvertMode::Each || ScanState == Discover;
}

void ResetScanCycle() {
    ScanState = Discover;
    FirstWalk = 0;
    tagWalk.BeginTag();
    pass.items.clear();
}
