// Where readings go. The program sets up one reading flow at start (readings/reading_flow.h: the
// alarms, the history store, then headless mode's stdout, the publisher and the readings model),
// and the scan driver hands each pass's readings to it. Nothing here knows Qt, SQLite or MQTT.
#pragma once

#include <cstdint>

#include "readings/reading.h"

class ReadingSink {
  public:
    virtual ~ReadingSink() = default;
    // One reading, in the order the walk produces them.
    virtual void Accept(const Reading& reading) = 0;
    // The scan cycle finished a pass at `timeMs` (UTC ms): a store commits here.
    virtual void PassEnded(std::int64_t timeMs) = 0;
    // An alarm raised or cleared; sinks that do not keep alarms ignore it.
    virtual void AlarmChanged(const AlarmEvent& event) { (void)event; }
};
