// Whether the history store took the pass that just ended: asked at each pass end, for the
// service's readiness and status.
#pragma once

#include <cstdint>
#include <string>

class ProgramReadings;

class HistoryWriteWatch {
  public:
    // `historyAsked`: the run is to keep a history (no --no-history), so a store that could not
    // be opened is a problem too.
    HistoryWriteWatch(const ProgramReadings& readings, bool historyAsked)
        : readings_(readings), historyAsked_(historyAsked) {}
    // Empty when the store wrote the pass (or the run keeps no history); else why not, one line.
    std::string AfterPass();

  private:
    const ProgramReadings& readings_;
    bool historyAsked_;
    std::int64_t errorsBefore_ = 0;
};
