// The scan driver both modes run: what each tick of the scan timer does, the timer's interval,
// the virtual clock's advance, the pass count and limit, and when scanning stops. The mode owns
// the timer and the message loop; the driver hands each pass the reading sink it was given.
#pragma once

#include "app/program/tag_revisions.h"

#include <functional>
#include <utility>

class ReadingSink;
class TagTable;

// The time from one tick to the next.
inline constexpr int kScanIntervalMs = 100;

class ScanDriver {
  public:
    // When a stop asked for takes effect: at once (the windows were closed), or only between
    // passes, so that the pass under way is written whole (headless mode's signals).
    enum class StopRule { AtOnce, AfterPass };

    // `stopRequested` is asked before each tick and at the end of each pass; `hideWindow` hides
    // the windows of superseded tags (may do nothing). `table` must outlive the driver.
    ScanDriver(TagTable& table, HideTagWindowFn hideWindow, std::function<bool()> stopRequested,
               StopRule rule);

    // Where the readings of each pass go, not owned; none (the default) drops them.
    void SetReadingSink(ReadingSink* sink) { sink_ = sink; }
    // Called on the scan's thread each time a pass has ended, after its sink heard of it, with
    // the count of passes done; none (the default) is told nothing.
    void SetPassEnded(std::function<void(int passesDone)> passEnded) {
        passEnded_ = std::move(passEnded);
    }
    // Ends scanning after `passes` passes; 0 runs on for ever.
    void SetPassLimit(int passes) { passLimit_ = passes; }
    int PassesDone() const { return passesDone_; }

    // The timer's interval: kScanIntervalMs, or 0 on the virtual clock, whose time Elapsed moves
    // on instead, so the process never really waits; 0 too within a pass whose thermometers are
    // converted together, where the bus alone sets the pace.
    static int IntervalMs();

    // What the timer calls: unless a stop has taken effect, moves the virtual clock on by
    // kScanIntervalMs and runs one tick. Result: false once scanning is to end.
    bool Elapsed();
    // One tick of the scan cycle, counting the passes. Result: false when this tick ended the
    // last pass (the limit reached, or a stop asked for).
    bool Tick();

  private:
    TagTable& table_;
    HideTagWindowFn hideWindow_;
    std::function<bool()> stopRequested_;
    StopRule rule_;
    ReadingSink* sink_ = nullptr;
    std::function<void(int)> passEnded_;
    int passLimit_ = 0;
    int passesDone_ = 0;
};
