/*
 * Calls the evaluator around each forwarded call; the place of that call sets the order the next
 * sink sees.
 */
#include "readings/alarming_sink.h"

void AlarmingSink::Accept(const Reading& reading) {
    next_.Accept(reading);
    for (const AlarmEvent& event : evaluator_.Accept(reading)) {
        next_.AlarmChanged(event);
    }
}

void AlarmingSink::PassEnded(std::int64_t timeMs) {
    for (const AlarmEvent& event : evaluator_.PassEnded(timeMs)) {
        next_.AlarmChanged(event);
    }
    next_.PassEnded(timeMs);
}
