/*
 * Edits the sensor key in the text itself, because writing the parsed rules out again would lose
 * comments and layout. RenameAlarmSensor parses the text to find where each matching key stands,
 * replaces those literals, and parses the result again to confirm the move.
 * RenameAlarmSensorInFile wraps it with reading the file and replacing it through a temporary one.
 */
#include "readings/alarms_sensor_rename.h"

#include "readings/alarm_rule.h"
#include "readings/alarms_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

// Offset of 1-based `line`, `column` in `text`.
std::size_t OffsetOf(const std::string& text, std::uint32_t line, std::uint32_t column) {
    std::size_t at = 0;
    for (std::uint32_t l = 1; l < line && at < text.size(); ++l) {
        at = text.find('\n', at);
        at = at == std::string::npos ? text.size() : at + 1;
    }
    return std::min(text.size(), at + column - 1);
}

// The length of the string literal that starts at `at` (its quotes included).
std::size_t LiteralLength(const std::string& text, std::size_t at) {
    const char quote = text[at];
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != quote && text[end] != '\n') {
        // In a double-quoted literal a backslash takes the next character with it, so an escaped
        // quote does not end it; in a single-quoted one a backslash is plain text. The step of 2
        // can pass the end of the text, hence the min below.
        end += quote == '"' && text[end] == '\\' ? 2 : 1;
    }
    return std::min(text.size(), end + 1) - at;
}

} // namespace

bool RenameAlarmSensor(const std::string& text, const std::string& oldKey,
                       const std::string& newKey, std::string* edited, int* moved,
                       std::string* error) {
    *moved = 0;
    const AlarmsFileResult current = ParseAlarms(text, "alarms.toml");
    if (!current.ok) {
        *error = current.error;
        return false;
    }
    if (FindRule(current.rules, oldKey) != nullptr && FindRule(current.rules, newKey) != nullptr) {
        *error = "already has a rule for " + newKey;
        return false;
    }
    const toml::table root = toml::parse(text);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (const toml::array* alarms = root["alarm"].as_array()) {
        for (const toml::node& entry : *alarms) {
            // ParseAlarms accepted this text, so each entry is a table with a string 'sensor' and
            // the pointers need no test.
            const toml::node* sensor = entry.as_table()->get("sensor");
            if (sensor->as_string()->get() != oldKey) {
                continue;
            }
            const std::size_t at =
                OffsetOf(text, sensor->source().begin.line, sensor->source().begin.column);
            spans.emplace_back(at, LiteralLength(text, at));
        }
    }
    *edited = text;
    // From the last, so earlier offsets stay right. Keys hold only [0-9A-Za-z-]: no escapes.
    std::sort(spans.rbegin(), spans.rend());
    for (const auto& [at, length] : spans) {
        edited->replace(at, length, "\"" + newKey + "\"");
    }
    *moved = static_cast<int>(spans.size());
    // Guards against a wrongly placed edit. On false, edited and moved may already be filled, so
    // look at the return value first.
    const AlarmsFileResult check = ParseAlarms(*edited, "alarms.toml");
    if (!check.ok || FindRule(check.rules, oldKey) != nullptr ||
        (*moved > 0 && FindRule(check.rules, newKey) == nullptr)) {
        *error = "the rules could not be moved in place";
        return false;
    }
    return true;
}

std::string RenameAlarmSensorInFile(const std::string& path, const std::string& oldKey,
                                    const std::string& newKey, int* moved) {
    *moved = 0;
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    if (!in) {
        return "cannot read " + path;
    }
    std::string edited;
    std::string error;
    if (!RenameAlarmSensor(read.str(), oldKey, newKey, &edited, moved, &error)) {
        return path + ": " + error;
    }
    // With nothing to move, the file is not rewritten.
    if (*moved == 0) {
        return {};
    }
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << edited;
        // Closed before the test so that an error in the last write is seen.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, missing);
            return "cannot write " + temporary;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, missing);
        return "cannot replace " + path + ": " + renamed.message();
    }
    return {};
}
