// The alarms raised now, counted for the windows' titles and status bars, and each raise and
// clear handed on (a desktop notification). A reading sink: a pass's events are taken whole at
// its end, events of new rules or of the stop as they come.
#pragma once

#include "readings/reading.h"
#include "readings/reading_sink.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ActiveAlarms : public ReadingSink {
  public:
    // The count after `events` changed it; called only when an event came.
    using Changed = std::function<void(int count, const std::vector<AlarmEvent>& events)>;
    void SetChanged(Changed changed) { changed_ = std::move(changed); }

    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

    int Count() const { return static_cast<int>(raised_.size()); }

  private:
    void Take(const std::vector<AlarmEvent>& events);

    std::set<std::pair<std::string, AlarmCondition>> raised_;
    Changed changed_;
};

// "2 alarms", "1 alarm"; empty for none, so a title or status bar without alarms stays as it is.
std::string AlarmCountText(int count);
