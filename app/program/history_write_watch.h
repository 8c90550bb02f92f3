// Whether the history store took the pass that just ended: asked at each pass end, for the
// service's readiness and status.
#pragma once

#include <cstdint>
#include <string>

class ProgramReadings;

class HistoryWriteWatch {
  public:
    explicit HistoryWriteWatch(const ProgramReadings& readings) : readings_(readings) {}
    // Empty when the store wrote the pass (or the run keeps no history); else why not, one line.
    std::string AfterPass();

  private:
    const ProgramReadings& readings_;
    std::int64_t errorsBefore_ = 0;
};
