// The program's working loop, one bounded piece per timer tick: a discovery run, a tag heading,
// one step of a tag's walk, or the end of a pass.
#pragma once

#include "app/program/tag_revisions.h"

#include <cstdint>

class ReadingSink;
class TagTable;

// The scan states.
inline constexpr std::int32_t Discover = 0; // run the discovery script, add what it found
inline constexpr std::int32_t NextTag = 1;  // find the next valid tag, print its heading
inline constexpr std::int32_t Walk = 2;     // one WalkTag call of the current tag
inline constexpr std::int32_t EndPass = 3;  // close the last tag window's pass, drop old revisions

// Starts at Discover.
extern std::int32_t ScanState;
// 1: the next WalkTag call is the first of this tag's pass.
extern std::int32_t FirstWalk;

// Does the work of one tick by ScanState over the tags of `table` and moves it on. `hideWindow`
// hides the windows of superseded tags at the end of a pass. The readings a walk step yields and
// the pass's end go to `sink` (none: dropped). Result: the state whose work was done (a value
// outside 0 to 3 does nothing and is given back).
std::int32_t ScanTick(TagTable& table, const HideTagWindowFn& hideWindow, ReadingSink* sink);

// Whether the next tick comes a scan interval after this one. Within a pass whose thermometers
// are converted together it comes at once: the bus alone sets the pace, and the readings of one
// conversion should not age tick by tick. A pass still begins an interval after the last.
bool ScanTickWaits();

// Back to the state at program start: Discover, FirstWalk 0. Tests and benchmarks only.
void ResetScanCycle();
