#include "platform/zolt/sim/load_context.h"

#include "core/control_escapes.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace zolt {

namespace {

// The longest schedule a device takes; a longer one is a mistake in the file.
constexpr std::size_t kMaxSchedulePoints = 1000;
// Schedule times in seconds stay below about 30 years.
constexpr double kMaxScheduleSeconds = 1.0e9;

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Takes integers and floats alike, so 20 and 20.0 mean the same. Infinity and NaN yield nothing;
// NaN in particular would slip through the range test in ReadNumber, since it compares false with
// both limits.
std::optional<double> NumberOf(const toml::node& node) {
    if (const auto* integer = node.as_integer()) {
        return static_cast<double>(integer->get());
    }
    if (const auto* floating = node.as_floating_point()) {
        if (std::isfinite(floating->get())) {
            return floating->get();
        }
    }
    return std::nullopt;
}

// Six significant digits at most, in the shorter notation: 0.001 stays "0.001", while 1.0e9 prints
// as "1e+09".
std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

bool LoadContext::Fail(const toml::source_region& where, std::string_view problem) {
    if (error_.empty()) {
        error_ = sourceName_ + ":" + std::to_string(where.begin.line) + ":" +
                 std::to_string(where.begin.column) + ": " +
                 // A problem can quote the file's own text (a key, or the characters the TOML
                 // parser saw), line breaks and terminal controls included.
                 core::EscapeControlCharacters(problem);
    }
    return false;
}

bool LoadContext::OnlyKeys(const toml::table& table, const char* const* allowed,
                           std::string_view what) {
    // toml++ keeps a table sorted by key, so of two unknown keys the alphabetically first is
    // reported, not the one higher up in the file.
    for (auto&& [key, value] : table) {
        (void)value;
        bool known = false;
        for (const char* const* name = allowed; *name != nullptr; ++name) {
            if (key.str() == *name) {
                known = true;
                break;
            }
        }
        if (!known) {
            return Fail(key.source(),
                        "unknown key " + Quoted(key.str()) + " in " + std::string(what));
        }
    }
    return true;
}

bool LoadContext::ReadBool(const toml::node& node, std::string_view key, bool* out) {
    const auto* value = node.as_boolean();
    if (value == nullptr) {
        return Fail(node, Quoted(key) + " must be true or false");
    }
    *out = value->get();
    return true;
}

bool LoadContext::ReadInteger(const toml::node& node, std::string_view key, std::int64_t low,
                              std::int64_t high, std::int64_t* out) {
    const auto* value = node.as_integer();
    // Both limits are allowed values. A float is refused even when it is whole, such as 2.0.
    if (value == nullptr || value->get() < low || value->get() > high) {
        return Fail(node, Quoted(key) + " must be a whole number from " + std::to_string(low) +
                              " to " + std::to_string(high));
    }
    *out = value->get();
    return true;
}

bool LoadContext::ReadNumber(const toml::node& node, std::string_view key, double low, double high,
                             double* out) {
    const std::optional<double> value = NumberOf(node);
    if (!value || *value < low || *value > high) {
        return Fail(node, Quoted(key) + " must be a number from " + NumberText(low) + " to " +
                              NumberText(high));
    }
    *out = *value;
    return true;
}

bool LoadContext::ReadString(const toml::node& node, std::string_view key, std::string* out) {
    const auto* value = node.as_string();
    if (value == nullptr) {
        return Fail(node, Quoted(key) + " must be a text in double quotes");
    }
    *out = value->get();
    return true;
}

bool LoadContext::ReadPoint(const toml::node& node, std::string_view key, double low, double high,
                            SchedulePoint* out) {
    const auto* pair = node.as_array();
    if (pair == nullptr || pair->size() != 2) {
        return Fail(node, "each point of " + Quoted(key) + " must be [seconds, value]");
    }
    double seconds = 0;
    double value = 0;
    if (!ReadNumber(*pair->get(0), "seconds", 0.0, kMaxScheduleSeconds, &seconds) ||
        !ReadNumber(*pair->get(1), key, low, high, &value)) {
        return false;
    }
    // Rounds to the nearest millisecond: 1.5 seconds becomes 1500. The limit on seconds keeps the
    // result at 10^12 or less, well within 64 bits.
    out->ms = static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
    out->value = value;
    return true;
}

bool LoadContext::ReadSchedule(const toml::node& node, std::string_view key, double low,
                               double high, ValueSchedule* out) {
    // A finite number of either type settles the choice here, so one out of range gets the range
    // message instead of being taken for a malformed schedule.
    if (NumberOf(node)) {
        double value = 0;
        if (!ReadNumber(node, key, low, high, &value)) {
            return false;
        }
        *out = FixedSchedule(value);
        return true;
    }
    const auto* table = node.as_table();
    if (table == nullptr) {
        return Fail(node, Quoted(key) +
                              " must be a number or a schedule { points = [[seconds, value], "
                              "...], repeat = seconds }");
    }
    static const char* const kKeys[] = {"points", "repeat", nullptr};
    if (!OnlyKeys(*table, kKeys, "a schedule")) {
        return false;
    }
    // A missing 'points', one that is not an array and an empty one share a message. Later code
    // relies on at least one point when it calls back().
    const auto* points = table->get_as<toml::array>("points");
    if (points == nullptr || points->empty()) {
        return Fail(node, "the schedule of " + Quoted(key) + " needs a non-empty 'points' list");
    }
    if (points->size() > kMaxSchedulePoints) {
        return Fail(*points, "the schedule of " + Quoted(key) + " has more than " +
                                 std::to_string(kMaxSchedulePoints) + " points");
    }
    ValueSchedule schedule;
    for (const toml::node& entry : *points) {
        SchedulePoint point{};
        if (!ReadPoint(entry, key, low, high, &point)) {
            return false;
        }
        // Compared after rounding, so times of 0.0001 and 0.0002 seconds both become 0 ms and the
        // second is refused.
        if (!schedule.points.empty() && point.ms <= schedule.points.back().ms) {
            return Fail(entry, "the points of " + Quoted(key) + " must have rising times");
        }
        schedule.points.push_back(point);
    }
    if (const toml::node* repeat = table->get("repeat")) {
        double seconds = 0;
        // The lower limit of 0.001 rounds to 1 ms, so a period given in the file is never zero.
        if (!ReadNumber(*repeat, "repeat", 0.001, kMaxScheduleSeconds, &seconds)) {
            return false;
        }
        schedule.periodMs = static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
        // Times rise, so checking the last point covers them all. A period equal to the last time
        // is accepted.
        if (schedule.points.back().ms > schedule.periodMs) {
            return Fail(*repeat, "'repeat' must not be shorter than the last point's time");
        }
    }
    *out = std::move(schedule);
    return true;
}

bool LoadContext::ReadLevelSchedule(const toml::node& node, std::string_view key,
                                    ValueSchedule* out) {
    ValueSchedule schedule;
    if (!ReadSchedule(node, key, 0.0, 1.0, &schedule)) {
        return false;
    }
    for (const SchedulePoint& point : schedule.points) {
        // The range check alone would let 0.5 through. Comparing exactly is fine, as 0 and 1 have
        // exact double values.
        if (point.value != 0.0 && point.value != 1.0) {
            return Fail(node, Quoted(key) + " levels must be 0 (low) or 1 (high)");
        }
    }
    *out = std::move(schedule);
    return true;
}

} // namespace zolt
