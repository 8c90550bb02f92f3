// A value over time: a list of (time, value) points, optionally repeating with a period.
// Temperatures run linearly between points; input levels step from one point to the next.
// Before the first point its value holds, after the last point the last value holds; with a
// period the schedule starts again at every multiple of it.
#pragma once

#include <cstdint>
#include <vector>

namespace zolt {

struct SchedulePoint {
    std::uint64_t ms;
    double value;
};

struct ValueSchedule {
    std::vector<SchedulePoint> points; // at least one; times strictly increasing
    std::uint64_t periodMs = 0;        // 0: no repeat; else every point's time is <= periodMs
};

ValueSchedule FixedSchedule(double value);

// Value at `ms`, linear between points.
double LinearValueAt(const ValueSchedule& schedule, std::uint64_t ms);

// Value at `ms`, each point's value holding until the next point.
double StepValueAt(const ValueSchedule& schedule, std::uint64_t ms);

// How often the stepped value changed in (0, ms]: two readings with different counts have a
// change between them, even when the value came back.
std::uint64_t StepChangeCount(const ValueSchedule& schedule, std::uint64_t ms);

} // namespace zolt
