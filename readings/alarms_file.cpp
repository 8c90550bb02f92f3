/*
 * Reads alarm rules from TOML and writes them back. LoadAlarmsFile gets the bytes and hands them
 * to ParseAlarms, which has RulesOf and RuleOf turn the tables into rules; these helpers stop at
 * the first mistake by throwing Problem, and ParseAlarms turns that into the result's error.
 * SaveAlarmsFile loads the existing file first and gives up if that fails, then writes the text
 * from FormatAlarms to a neighbouring file and renames it over the target.
 */
#include "readings/alarms_file.h"

#include "core/input_file.h"
#include "settings/nearest_name.h"
#include "settings/settings_file.h"

#include <toml++/toml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>

namespace {

std::string Where(const std::string& sourceName, const toml::source_region& region) {
    return sourceName + ":" + std::to_string(region.begin.line) + ":" +
           std::to_string(region.begin.column) + ": ";
}

// Thrown by the helpers here and caught in ParseAlarms alone. It does not derive from
// std::exception, so a helper called from elsewhere needs its own catch for it.
struct Problem {
    std::string text;
};

// A number key of `table`: an integer or a float; none when absent.
std::optional<double> NumberAt(const toml::table& table, const char* key,
                               const std::string& sourceName) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        return std::nullopt;
    }
    // TOML keeps integers and floats as separate types, so 5 and 5.0 each need a branch to give
    // the same 5.0; a quoted number reaches the throw.
    if (const auto* floating = node->as_floating_point()) {
        return floating->get();
    }
    if (const auto* integer = node->as_integer()) {
        return static_cast<double>(integer->get());
    }
    throw Problem{Where(sourceName, node->source()) + "'" + key + "' must be a number"};
}

// A typo named with the known name nearest to it (settings/nearest_name.h), else the known ones.
std::string Hint(std::string_view key, std::span<const char* const> known) {
    if (const char* nearest = NearestName(key, known); nearest != nullptr) {
        return std::string(" (did you mean '") + nearest + "'?)";
    }
    return " (its keys: " + ListedNames(known) + ")";
}

// Unknown keys are refused before any value is read. Otherwise a misspelt optional key would look
// like an absent one, and its limit would be left off without a word.
AlarmRule RuleOf(const toml::table& table, const std::string& sourceName) {
    static const char* const kKeys[] = {"sensor", "low", "high", "hysteresis",
                                        "no-reading-seconds"};
    for (const auto& [key, node] : table) {
        bool known = false;
        for (const char* name : kKeys) {
            known = known || key.str() == name;
        }
        if (!known) {
            throw Problem{Where(sourceName, key.source()) + "unknown key " +
                          QuotedForMessage(key.str()) + " in an alarm" + Hint(key.str(), kKeys)};
        }
    }
    AlarmRule rule;
    const toml::node* sensor = table.get("sensor");
    if (sensor == nullptr) {
        throw Problem{Where(sourceName, table.source()) + "an alarm needs 'sensor'"};
    }
    if (!sensor->is_string()) {
        throw Problem{Where(sourceName, sensor->source()) + "'sensor' must be a text"};
    }
    rule.sensorKey = sensor->as_string()->get();
    rule.low = NumberAt(table, "low", sourceName);
    rule.high = NumberAt(table, "high", sourceName);
    rule.hysteresis = NumberAt(table, "hysteresis", sourceName).value_or(0);
    rule.noReadingSeconds = NumberAt(table, "no-reading-seconds", sourceName);
    // A problem between keys, such as limits out of order, has no single key to point at, so the
    // error gives the table's position.
    const std::string problem = RuleProblem(rule);
    if (!problem.empty()) {
        throw Problem{Where(sourceName, table.source()) + problem};
    }
    return rule;
}

std::vector<AlarmRule> RulesOf(const toml::table& root, const std::string& sourceName) {
    std::vector<AlarmRule> rules;
    // toml++ keeps a table's keys sorted, so of several unknown keys the one reported is the first
    // by name, not the first in the file.
    for (const auto& [key, node] : root) {
        if (key.str() != "alarm") {
            static const char* const kTables[] = {"alarm"};
            const bool near = NearestName(key.str(), kTables) != nullptr;
            throw Problem{
                Where(sourceName, key.source()) + "unknown key " + QuotedForMessage(key.str()) +
                (near ? " (did you mean [[alarm]]?)" : " (only [[alarm]] tables belong here)")};
        }
        const toml::array* alarms = node.as_array();
        // toml++ does not count an empty array as an array of tables, so 'alarm = []' is refused
        // here too. Past this check each entry is a table, which the unchecked as_table() below
        // needs.
        if (alarms == nullptr || !alarms->is_array_of_tables()) {
            throw Problem{Where(sourceName, node.source()) +
                          "'alarm' must be tables written as [[alarm]]"};
        }
        for (const toml::node& entry : *alarms) {
            AlarmRule rule = RuleOf(*entry.as_table(), sourceName);
            // FindRule gives one rule per key, so two tables for the same sensor could not both
            // take effect.
            if (FindRule(rules, rule.sensorKey) != nullptr) {
                throw Problem{Where(sourceName, entry.source()) + "a second alarm for sensor " +
                              QuotedForMessage(rule.sensorKey)};
            }
            rules.push_back(std::move(rule));
        }
    }
    return rules;
}

} // namespace

std::string DefaultAlarmsPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks; an empty one fails the
    // same test.
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else {
        // Without HOME the path is relative to the working directory:
        // ./.config/tressel/alarms.toml.
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : ".") + "/.config";
    }
    return base + "/tressel/alarms.toml";
}

AlarmsFileResult ParseAlarms(const std::string& text, const std::string& sourceName) {
    AlarmsFileResult result;
    toml::table root;
    if (ParseSettingsText(text, sourceName, &root, &result.error) != SettingsRead::Read) {
        return result;
    }
    try {
        // RulesOf returns the whole list or throws, so no partial set of rules comes back with an
        // error.
        result.rules = RulesOf(root, sourceName);
        result.ok = true;
    } catch (const Problem& problem) {
        result.error = problem.text;
    }
    return result;
}

AlarmsFileResult LoadAlarmsFile(const std::string& path) {
    const InputFile file = ReadInputFile(path, kMaxSettingsBytes);
    // SaveAlarmsFile relies on a missing file being ok; otherwise it could not create the first
    // one.
    if (file.problem == InputProblem::Missing) {
        AlarmsFileResult none;
        none.ok = true;
        return none;
    }
    if (!file.Ok()) {
        AlarmsFileResult unusable;
        unusable.error = path + ": cannot be used: " + file.reason;
        return unusable;
    }
    return ParseAlarms(file.bytes, path);
}

std::string FormatAlarms(const std::vector<AlarmRule>& rules) {
    toml::array alarms;
    for (const AlarmRule& rule : rules) {
        toml::table table;
        table.insert("sensor", rule.sensorKey);
        if (rule.low) {
            table.insert("low", *rule.low);
        }
        if (rule.high) {
            table.insert("high", *rule.high);
        }
        // Left out at 0 because RuleOf reads a missing hysteresis as 0.
        if (rule.hysteresis != 0) {
            table.insert("hysteresis", rule.hysteresis);
        }
        if (rule.noReadingSeconds) {
            table.insert("no-reading-seconds", *rule.noReadingSeconds);
        }
        alarms.push_back(std::move(table));
    }
    toml::table root;
    root.insert("alarm", std::move(alarms));
    std::ostringstream text;
    text << "# Tressel alarms: one [[alarm]] per sensor key. Keys: sensor, low, high,\n"
            "# hysteresis, no-reading-seconds (all but sensor optional). See docs/alarms.md.\n\n";
    // An empty list would print as 'alarm = []', which RulesOf refuses; the comment lines alone
    // load as no rules.
    if (!rules.empty()) {
        text << root << "\n";
    }
    return text.str();
}

std::string SaveAlarmsFile(const std::string& path, const std::vector<AlarmRule>& rules) {
    const AlarmsFileResult existing = LoadAlarmsFile(path);
    if (!existing.ok) {
        return existing.error + " (the file was left as it is)";
    }
    // Checked before anything on disk is touched, with the same test RuleOf applies on reading, so
    // a rule the reader would turn down is not written.
    for (const AlarmRule& rule : rules) {
        const std::string problem = RuleProblem(rule);
        if (!problem.empty()) {
            return path + ": sensor '" + rule.sensorKey + "': " + problem;
        }
    }
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) {
            return target.parent_path().string() + ": " + error.message();
        }
    }
    // Placed beside the target so that the rename stays within one file system, where it can
    // replace the file in one step.
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << FormatAlarms(rules);
        // Flushed before the test so that a full disk shows here; a failure in the destructor
        // would go unreported. The end of the block closes the file before it is renamed.
        file.flush();
        if (!file) {
            std::remove(temporary.c_str());
            return temporary + ": cannot be written";
        }
    }
    std::filesystem::rename(temporary, target, error);
    // After a failed rename the target still has its old text, so only the temporary file needs
    // removing.
    if (error) {
        std::remove(temporary.c_str());
        return path + ": " + error.message();
    }
    return {};
}
