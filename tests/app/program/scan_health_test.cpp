// Readiness from the pass ends: ready while the last pass ended within three scan intervals (the
// median time of the last passes, at least a second) and the store took it; else not ready, with
// the reason.
#include "app/program/scan_health.h"

#include <gtest/gtest.h>

namespace {

using Clock = ScanHealth::Clock;
using std::chrono::milliseconds;

TEST(ScanHealth, ReadyOnlyWhileThePassesEndInTimeAndTheStoreTakesThem) {
    struct Case {
        const char* name;
        int passes; // passes ended, each `passMs` long
        int passMs;
        std::string storeProblem; // of the last pass
        int sinceLastMs;          // when asked
        bool ready;
        const char* reason; // part of it
    };
    const Case cases[] = {
        {"before any pass", 0, 0, "", 0, false, "no pass has ended yet"},
        {"just ended", 3, 5000, "", 100, true, ""},
        {"within three passes", 3, 5000, "", 14900, true, ""},
        {"past three passes", 3, 5000, "", 15100, false, "more than 3 scan intervals (5 s a pass)"},
        {"short passes count as a second", 3, 10, "", 2900, true, ""},
        {"short passes, past three seconds", 3, 10, "", 3100, false, "scan intervals"},
        {"store refused the pass", 3, 5000, "the history store 'h' could not write the last pass",
         100, false, "could not write the last pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::time_point now{};
        ScanHealth health(now);
        for (int pass = 0; pass < c.passes; ++pass) {
            now += milliseconds(c.passMs);
            health.PassEnded(pass + 1 == c.passes ? c.storeProblem : "", now);
        }
        const Readiness readiness = health.Ready(now + milliseconds(c.sinceLastMs));
        EXPECT_EQ(readiness.ready, c.ready) << readiness.reason;
        EXPECT_NE(readiness.reason.find(c.reason), std::string::npos) << readiness.reason;
        EXPECT_EQ(readiness.passes, c.passes);
    }
}

TEST(ScanHealth, OnePassThatHungAWhileDoesNotStretchTheInterval) {
    Clock::time_point now{};
    ScanHealth health(now);
    for (const int passMs : {5000, 5000, 600000, 5000}) {
        health.PassEnded("", now += milliseconds(passMs));
    }
    const Readiness readiness = health.Ready(now + milliseconds(15100));
    EXPECT_FALSE(readiness.ready);
    EXPECT_EQ(readiness.limitSeconds, 15);
    EXPECT_NE(readiness.reason.find("(5 s a pass)"), std::string::npos) << readiness.reason;
}

TEST(ScanHealth, ALaterPassThatTheStoreTakesClearsTheProblem) {
    Clock::time_point now{};
    ScanHealth health(now);
    health.PassEnded("the history store 'h' could not write the last pass",
                     now += milliseconds(500));
    EXPECT_FALSE(health.Ready(now).ready);
    health.PassEnded("", now += milliseconds(500));
    EXPECT_TRUE(health.Ready(now).ready);
    EXPECT_EQ(health.Last().number, 2);
}

} // namespace
