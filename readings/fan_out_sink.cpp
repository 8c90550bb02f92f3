/*
 * Relays each pass and alarm to the held sinks within the caller's own call, one after another.
 */
#include "readings/fan_out_sink.h"

#include <algorithm>

void FanOutSink::Add(ReadingSink* sink) {
    // Holding itself would make PassEnded and AlarmChanged recurse without end.
    if (sink != nullptr && sink != this) {
        sinks_.push_back(sink);
    }
}

void FanOutSink::Remove(ReadingSink* sink) {
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void FanOutSink::PassEnded(const ReadingPass& pass) {
    for (ReadingSink* sink : sinks_) {
        sink->PassEnded(pass);
    }
}

void FanOutSink::AlarmChanged(const AlarmEvent& event) {
    for (ReadingSink* sink : sinks_) {
        sink->AlarmChanged(event);
    }
}
