#include "app/windows/event_loop_wait.h"

#include "platform/os/os_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

void WaitInEventLoop(std::uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    // Events are served a batch at a time until the time is up, rather than in a nested
    // QEventLoop::exec that a quit (the application's, at the end of a run) ends at once and
    // leaves the rest of the delay to a blocking sleep. The timer only wakes the wait at its end.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        if (!wake.isActive()) {
            // Whole milliseconds, rounded up: a timer due a fraction early is started again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
            wake.start(static_cast<int>(left.count()));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void WaitInEventLoopForSleeps(bool on) {
    OsSetWaitHook(on ? WaitInEventLoop : nullptr);
}
