#include "app/windows/event_loop_wait.h"

#include "platform/os/os_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// When the window events were last served, by an output call or a wait.
Clock::time_point lastServed{};

} // namespace

void ServeEventsWhenDue() {
    if (Clock::now() - lastServed < kEventServiceInterval) {
        return;
    }
    QCoreApplication::processEvents();
    lastServed = Clock::now();
}

void WaitInEventLoop(std::uint32_t ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    // Events are served a batch at a time until the time is up, rather than in a nested
    // QEventLoop::exec that a quit (the application's, at the end of a run) ends at once and
    // leaves the rest of the delay to a blocking sleep. The timer only wakes the wait at its end.
    // Made only when the wait serves events: most waits are a bus exchange's few milliseconds.
    std::optional<QTimer> wake;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        // Served at most once in the service interval, as output calls serve them: the bus's
        // exchanges wait a millisecond or a few at a time, and serving (painting) the windows at
        // each would cost far more than a person could see.
        const Clock::time_point due = lastServed + kEventServiceInterval;
        if (now < due) {
            std::this_thread::sleep_until(std::min(due, end));
            continue;
        }
        if (end - now <= kEventServiceInterval) {
            // The rest is no longer than the windows may wait anyway: what is pending is served
            // now and the rest slept, with no timer to make and drop (most of the bus's waits).
            QCoreApplication::processEvents();
            lastServed = Clock::now();
            continue;
        }
        if (!wake) {
            wake.emplace();
            wake->setSingleShot(true);
            wake->setTimerType(Qt::PreciseTimer);
        }
        if (!wake->isActive()) {
            // Whole milliseconds, rounded up: a timer due a fraction early is started again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
            wake->start(static_cast<int>(left.count()));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        lastServed = Clock::now();
    }
}

void WaitInEventLoopForSleeps(bool on) {
    OsSetWaitHook(on ? WaitInEventLoop : nullptr);
}
