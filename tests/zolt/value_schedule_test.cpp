// Schedules: linear and stepped values over time, and the count of stepped changes that the
// activity latches rely on (a change that came back must still count).
#include "platform/zolt/sim/value_schedule.h"

#include <gtest/gtest.h>

namespace {

using zolt::ValueSchedule;

ValueSchedule Schedule(std::vector<zolt::SchedulePoint> points, std::uint64_t periodMs) {
    ValueSchedule schedule;
    schedule.points = std::move(points);
    schedule.periodMs = periodMs;
    return schedule;
}

TEST(ValueSchedule, LinearBetweenPointsHeldOutside) {
    const ValueSchedule held = Schedule({{1000, 10.0}, {3000, 20.0}}, 0);
    const ValueSchedule repeating = Schedule({{0, 0.0}, {1000, 10.0}}, 2000);
    struct Case {
        const ValueSchedule* schedule;
        std::uint64_t ms;
        double value;
    };
    const Case cases[] = {
        {&held, 0, 10.0},         {&held, 1000, 10.0},     {&held, 2000, 15.0},
        {&held, 3000, 20.0},      {&held, 99999, 20.0},    {&repeating, 500, 5.0},
        {&repeating, 1500, 10.0}, {&repeating, 2500, 5.0}, {&repeating, 4000, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(zolt::LinearValueAt(*c.schedule, c.ms), c.value) << c.ms;
    }
}

TEST(ValueSchedule, SteppedValuesAndTheirChanges) {
    // High, low from 10 s to 20 s, every 30 s; and one that ends low without repeating.
    const ValueSchedule pulse = Schedule({{0, 1}, {10000, 0}, {20000, 1}}, 30000);
    const ValueSchedule once = Schedule({{0, 1}, {5000, 0}}, 0);
    // Low from 0, high from 10 s, every 20 s: the period end jumps back low, a change of its own.
    const ValueSchedule square = Schedule({{0, 0}, {10000, 1}}, 20000);
    struct Case {
        const ValueSchedule* schedule;
        std::uint64_t ms;
        double value;
        std::uint64_t changes;
    };
    const Case cases[] = {
        {&pulse, 0, 1, 0},      {&pulse, 9999, 1, 0},     {&pulse, 10000, 0, 1},
        {&pulse, 20000, 1, 2},  {&pulse, 30000, 1, 2},    {&pulse, 45000, 0, 3},
        {&pulse, 65000, 1, 4},  {&once, 4999, 1, 0},      {&once, 5000, 0, 1},
        {&once, 500000, 0, 1},  {&square, 15000, 1, 1},   {&square, 20000, 0, 2},
        {&square, 30000, 1, 3}, {&square, 100000, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zolt::StepValueAt(*c.schedule, c.ms), c.value) << c.ms;
        EXPECT_EQ(zolt::StepChangeCount(*c.schedule, c.ms), c.changes) << c.ms;
    }
    EXPECT_EQ(zolt::StepChangeCount(zolt::FixedSchedule(1), 1000000), 0u);
}

} // namespace
