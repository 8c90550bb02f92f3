// Hands a sink a pass made up a reading at a time, for tests and benchmarks that write their
// passes by hand: Feed(sink).Accept(reading) ... Feed(sink).PassEnded(timeMs) gives the sink one
// pass of those readings. The program itself hands each pass whole from the scan.
#pragma once

#include "readings/reading_sink.h"

#include <cstdint>
#include <map>

class PassFeed {
  public:
    explicit PassFeed(ReadingSink& sink) : sink_(&sink) {}
    void Accept(const Reading& reading) { pass_.items.emplace_back(reading); }
    // The alarm events of a pass, in their places among its readings.
    void AlarmInPass(const AlarmEvent& event) { pass_.items.emplace_back(event); }
    void PassEnded(std::int64_t timeMs);

  private:
    ReadingSink* sink_;
    ReadingPass pass_;
};

// The feed of `sink`, kept until its pass ends.
inline PassFeed& Feed(ReadingSink& sink) {
    static std::map<ReadingSink*, PassFeed> feeds;
    return feeds.try_emplace(&sink, sink).first->second;
}

inline void PassFeed::PassEnded(std::int64_t timeMs) {
    pass_.endedMs = timeMs;
    ReadingPass pass;
    pass.items.swap(pass_.items);
    pass.endedMs = timeMs;
    sink_->PassEnded(pass);
}
