// A sink that hands every pass and alarm to each of its sinks in the order they were
// added: the history store, headless mode's stdout, the publisher, the readings model.
#pragma once

#include "readings/reading_sink.h"

#include <vector>

class FanOutSink : public ReadingSink {
  public:
    // Not owned; must outlive this sink or be removed first. Null is ignored.
    void Add(ReadingSink* sink);
    void Remove(ReadingSink* sink);
    bool Empty() const { return sinks_.empty(); }

    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

  private:
    std::vector<ReadingSink*> sinks_;
};
