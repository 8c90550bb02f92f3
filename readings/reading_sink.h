// Where readings go. The program sets up one reading flow at start (readings/reading_flow.h: the
// alarms, the history store, then headless mode's stdout, the publisher and the readings model),
// and the scan driver hands it each pass whole, once. Nothing here knows Qt, SQLite or MQTT.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "readings/reading.h"

// One pass as its consumers get it: the readings in the order the walk made them, each followed
// by the alarm events it raised or cleared, then the pass's no-reading events; and when it ended.
struct ReadingPass {
    std::vector<std::variant<Reading, AlarmEvent>> items;
    std::int64_t endedMs = 0; // UTC ms
};

// Calls `onReading(const Reading&)` and `onAlarm(const AlarmEvent&)` for the items of `pass`, in
// their order.
template <typename OnReading, typename OnAlarm>
void VisitPass(const ReadingPass& pass, OnReading&& onReading, OnAlarm&& onAlarm) {
    for (const auto& item : pass.items) {
        if (const Reading* reading = std::get_if<Reading>(&item)) {
            onReading(*reading);
        } else {
            onAlarm(std::get<AlarmEvent>(item));
        }
    }
}

class ReadingSink {
  public:
    virtual ~ReadingSink() = default;
    // A pass, whole: a store commits it as one. The pass is the caller's; a sink keeps what it
    // needs of it, never the pass itself.
    virtual void PassEnded(const ReadingPass& pass) = 0;
    // An alarm raised or cleared outside a pass (new rules); sinks that do not keep alarms ignore
    // it.
    virtual void AlarmChanged(const AlarmEvent& event) { (void)event; }
};
