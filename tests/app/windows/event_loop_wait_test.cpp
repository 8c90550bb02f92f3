// A script's delay waits in the event loop: it lasts its whole time whatever other loops are told
// meanwhile, and the window's events (here timers) are served during it, also when the delay is
// itself inside a timer's event, as a scan tick's delays are, and during the bus's many short
// waits.
#include "app/windows/event_loop_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(EventLoopWait, LastsItsTimeAndServesTimersMeanwhile) {
    struct Case {
        const char* what;
        bool insideTimerEvent; // the wait runs in a timer's slot, as a scan tick's delay does
        bool outerLoopQuits;   // a quit for the loop around it arrives during the wait
        int waits;             // of 60 ms together, one after the other
    };
    const Case cases[] = {
        {"plain", false, false, 1},
        {"inside a timer's event", true, false, 1},
        {"a quit for the outer loop meanwhile", true, true, 1},
        {"30 waits of 2 ms, as bus exchanges wait", true, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int probes = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] { ++probes; });
        QEventLoop outer;
        double waitedMs = 0;
        const auto wait = [&] {
            probe.start();
            if (c.outerLoopQuits) {
                QTimer::singleShot(10, &outer, &QEventLoop::quit);
            }
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < c.waits; ++i) {
                WaitInEventLoop(60 / c.waits);
            }
            waitedMs = MsSince(start);
            probe.stop();
        };
        if (c.insideTimerEvent) {
            QTimer::singleShot(0, [&] {
                wait();
                outer.quit();
            });
            QTimer bound; // the test never hangs on a wait that does not return
            bound.setSingleShot(true);
            QObject::connect(&bound, &QTimer::timeout, &outer, &QEventLoop::quit);
            bound.start(5000);
            outer.exec();
        } else {
            wait();
        }
        EXPECT_GE(waitedMs, 60.0);
        EXPECT_LT(waitedMs, 5000.0);
        EXPECT_GE(probes, 2); // served during the wait, not only once after it
    }
}

} // namespace
