// Reading a network file: the first problem found, with its place, and typed readers for the
// values of the file that stop at the first problem.
#pragma once

#include "platform/zolt/sim/value_schedule.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <toml++/toml.h>

namespace zolt {

class LoadContext {
  public:
    explicit LoadContext(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    // Records "source:line:column: problem" unless a problem is already recorded; returns false
    // so that readers can `return Fail(...)`.
    bool Fail(const toml::source_region& where, std::string_view problem);
    bool Fail(const toml::node& where, std::string_view problem) {
        return Fail(where.source(), problem);
    }

    const std::string& Error() const { return error_; }
    const std::string& SourceName() const { return sourceName_; }

    // Fails on the first key of `table` that is not in `allowed` (a null-terminated list).
    bool OnlyKeys(const toml::table& table, const char* const* allowed, std::string_view what);

    bool ReadBool(const toml::node& node, std::string_view key, bool* out);
    bool ReadInteger(const toml::node& node, std::string_view key, std::int64_t low,
                     std::int64_t high, std::int64_t* out);
    bool ReadNumber(const toml::node& node, std::string_view key, double low, double high,
                    double* out);
    bool ReadString(const toml::node& node, std::string_view key, std::string* out);

    // A value that is either a number or a table { points = [[seconds, value], ...],
    // repeat = seconds }; every value within [low, high].
    bool ReadSchedule(const toml::node& node, std::string_view key, double low, double high,
                      ValueSchedule* out);

    // As ReadSchedule, with every value 0 or 1.
    bool ReadLevelSchedule(const toml::node& node, std::string_view key, ValueSchedule* out);

  private:
    bool ReadPoint(const toml::node& node, std::string_view key, double low, double high,
                   SchedulePoint* out);

    std::string sourceName_;
    std::string error_;
};

} // namespace zolt
