/*
 * Holds one process-wide sink pointer, null until set and not owned.
 */
#include "readings/reading_sink.h"

namespace {

ReadingSink* currentSink = nullptr;

} // namespace

void SetReadingSink(ReadingSink* sink) {
    currentSink = sink;
}

ReadingSink* CurrentReadingSink() {
    return currentSink;
}
