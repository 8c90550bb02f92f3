/*
 * Checks and converts the request's parameters into a ReadingsQuery, stopping at the first problem
 * with a message for the client. The sensors come first, then the time bounds and their order,
 * then the step. Parameters with other names are ignored.
 */
#include "web/readings_query.h"

#include "core/time_argument.h"

#include <charconv>

namespace {

// Collects each value given under the name, in the order sent, so that callers can tell absent,
// single and repeated parameters apart.
std::vector<std::string> Values(const QueryParameters& parameters, const char* name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : parameters) {
        if (key == name) {
            values.push_back(value);
        }
    }
    return values;
}

// `step`: whole seconds, 1 to 366 days; 0 when absent.
bool ParseStep(const std::vector<std::string>& values, std::int64_t* stepMs, std::string* error) {
    *stepMs = 0;
    if (values.empty()) {
        return true;
    }
    if (values.size() > 1) {
        *error = "step is given more than once";
        return false;
    }
    const std::string& text = values[0];
    std::int64_t seconds = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be used up: "60s" stops at the s and is refused, as is "1.5". A number
    // too large for 64 bits sets `problem`, and a negative one parses but falls below 1. The upper
    // bound also keeps the later multiplication by 1000 far from overflow.
    if (text.empty() || problem != std::errc() || end != text.data() + text.size() || seconds < 1 ||
        seconds > kLongestStepSeconds) {
        *error = "step: whole seconds from 1 to " + std::to_string(kLongestStepSeconds) +
                 " are understood";
        return false;
    }
    *stepMs = seconds * 1000;
    return true;
}

} // namespace

bool ParseReadingsQuery(const QueryParameters& parameters, std::int64_t nowMs, ReadingsQuery* query,
                        std::string* error) {
    // Filled in here and moved to the caller only at the end, so `query` is unchanged when the
    // request is refused.
    ReadingsQuery next;
    next.filter.keys = Values(parameters, "sensor");
    if (next.filter.keys.empty()) {
        *error = "sensor=KEY is required";
        return false;
    }
    for (const char* bound : {"from", "to"}) {
        const std::vector<std::string> values = Values(parameters, bound);
        if (values.size() > 1) {
            *error = std::string(bound) + " is given more than once";
            return false;
        }
        if (values.size() == 1) {
            // The history tool's forms, so a range given there works here unchanged.
            std::int64_t ms = 0;
            std::string problem;
            if (!ParseTimeArgument(values[0], nowMs, &ms, &problem)) {
                *error = std::string(bound) + ": " + problem;
                return false;
            }
            (std::string(bound) == "from" ? next.filter.fromMs : next.filter.toMs) = ms;
        }
    }
    // Checked only when both bounds were given; equal bounds pass.
    if (next.filter.fromMs && next.filter.toMs && *next.filter.fromMs > *next.filter.toMs) {
        // An empty answer would read as "nothing was recorded then".
        *error = "from is after to: the range runs from the earlier time to the later";
        return false;
    }
    if (!ParseStep(Values(parameters, "step"), &next.stepMs, error)) {
        return false;
    }
    *query = std::move(next);
    return true;
}
