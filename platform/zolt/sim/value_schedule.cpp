/*
 * Evaluates a list of timed points as a ramp or as steps, and counts the steps' changes. Times are
 * first folded into one period when there is one. The functions keep no state and rely on point
 * times strictly increasing: the loops stop at the first later point, and the ramp divides by the
 * gap between two points.
 */
#include "platform/zolt/sim/value_schedule.h"

namespace zolt {

namespace {

// With a period the result stays below it, so a point exactly at the period end is never reached
// as a step; for a ramp it still sets the slope.
std::uint64_t TimeInPeriod(const ValueSchedule& schedule, std::uint64_t ms) {
    return schedule.periodMs > 0 ? ms % schedule.periodMs : ms;
}

// Changes at points i >= 1 with a time in (0, limit] (points at the period end excluded).
std::uint64_t ChangesUpTo(const ValueSchedule& schedule, std::uint64_t limit) {
    std::uint64_t changes = 0;
    for (std::size_t i = 1; i < schedule.points.size(); ++i) {
        const SchedulePoint& point = schedule.points[i];
        if (point.ms > limit || (schedule.periodMs > 0 && point.ms >= schedule.periodMs)) {
            break;
        }
        // A point that repeats the previous value is no change.
        if (point.value != schedule.points[i - 1].value) {
            ++changes;
        }
    }
    return changes;
}

} // namespace

ValueSchedule FixedSchedule(double value) {
    ValueSchedule schedule;
    schedule.points.push_back({0, value});
    return schedule;
}

double LinearValueAt(const ValueSchedule& schedule, std::uint64_t ms) {
    if (schedule.points.empty()) {
        return 0.0;
    }
    const std::uint64_t t = TimeInPeriod(schedule, ms);
    const std::vector<SchedulePoint>& points = schedule.points;
    // Besides holding the first value, this ensures t lies after point i - 1 below, so the
    // unsigned t - a.ms cannot wrap.
    if (t <= points.front().ms) {
        return points.front().value;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (t <= points[i].ms) {
            const SchedulePoint& a = points[i - 1];
            const SchedulePoint& b = points[i];
            // From 20 at 0 ms to 30 at 1000 ms, t = 250 gives a fraction of 0.25 and the value
            // 22.5.
            const double fraction =
                static_cast<double>(t - a.ms) / static_cast<double>(b.ms - a.ms);
            return a.value + (b.value - a.value) * fraction;
        }
    }
    return points.back().value;
}

double StepValueAt(const ValueSchedule& schedule, std::uint64_t ms) {
    if (schedule.points.empty()) {
        return 0.0;
    }
    const std::uint64_t t = TimeInPeriod(schedule, ms);
    double value = schedule.points.front().value;
    for (const SchedulePoint& point : schedule.points) {
        // A point takes effect at its own time, not one millisecond later.
        if (point.ms > t) {
            break;
        }
        value = point.value;
    }
    return value;
}

std::uint64_t StepChangeCount(const ValueSchedule& schedule, std::uint64_t ms) {
    if (schedule.points.size() < 2 && schedule.periodMs == 0) {
        return 0;
    }
    if (schedule.periodMs == 0) {
        return ChangesUpTo(schedule, ms);
    }
    const std::uint64_t period = schedule.periodMs;
    const std::uint64_t inside = ChangesUpTo(schedule, period - 1);
    // At each period boundary the value jumps back to the value at time 0.
    const bool wraps = StepValueAt(schedule, period - 1) != StepValueAt(schedule, 0);
    // With 0 at 0 ms, 1 at 300 ms and a period of 1000, each period has one change inside and one
    // at the wrap. At 2500 ms that is 2 * 2 + 1 = 5: changes at 300, 1000, 1300, 2000 and 2300.
    const std::uint64_t perPeriod = inside + (wraps ? 1 : 0);
    return (ms / period) * perPeriod + ChangesUpTo(schedule, ms % period);
}

} // namespace zolt
