/*
 * Checks parsed settings and words the refusals. CheckSettingsFile first refuses top-level names
 * that match no listed table, then runs each table's own check until one fails. CheckSettingType
 * tests a single value, and UnknownSettingText offers the nearest known name or, without one, the
 * whole list.
 */
#include "settings/settings_table.h"

#include "core/control_escapes.h"
#include "settings/nearest_name.h"
#include "settings/settings_file.h"

// Gives a prefix such as "tressel.toml:3:8: ", taken from where the parser found the node.
std::string SettingsPlace(const std::string& path, const toml::node& node) {
    const auto& where = node.source().begin;
    return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": ";
}

std::string UnknownSettingText(std::string_view key, std::string_view table,
                               std::span<const char* const> known) {
    std::string text =
        "unknown setting " + QuotedForMessage(key) + " in [" + std::string(table) + "]";
    if (const char* nearest = NearestName(key, known); nearest != nullptr) {
        return text + " (did you mean '" + nearest + "'?)";
    }
    return text + " (its settings: " + ListedNames(known) + ")";
}

// Writes `problem` without a file position; SettingsPlace can supply that from the same node.
bool CheckSettingType(const toml::node& value, const char* key, SettingType type,
                      const SettingRange& range, std::string* problem) {
    const std::string name = std::string("'") + key + "'";
    switch (type) {
    case SettingType::Text:
        if (!value.is_string()) {
            *problem = name + " must be a text in quotes";
            return false;
        }
        return true;
    case SettingType::Whole:
        // The type test must come first, since as_integer() gives null for any other type. Both
        // bounds are allowed, and 3.0 is refused because TOML reads it as a float.
        if (!value.is_integer() || value.as_integer()->get() < range.low ||
            value.as_integer()->get() > range.high) {
            *problem = name + " must be a whole number from " + std::to_string(range.low) + " to " +
                       std::to_string(range.high);
            return false;
        }
        return true;
    case SettingType::Switch:
        if (!value.is_boolean()) {
            *problem = name + " must be true or false";
            return false;
        }
        return true;
    case SettingType::Choice:
        for (const char* choice : range.choices) {
            if (value.is_string() && value.as_string()->get() == choice) {
                return true;
            }
        }
        *problem = name + " must be ";
        // Three choices read as "a", "b" or "c": nothing before the first, a comma before the
        // second, " or " before the last.
        for (std::size_t i = 0; i < range.choices.size(); ++i) {
            *problem += std::string(i == 0                          ? ""
                                    : i + 1 == range.choices.size() ? " or "
                                                                    : ", ") +
                        "\"" + range.choices[i] + "\"";
        }
        return false;
    }
    // Reached only by a type outside the cases above, which is refused with `problem` unchanged.
    return false;
}

bool CheckSettingsFile(const toml::table& root, const std::string& path,
                       std::span<const SettingsFileTable> tables, std::string* error) {
    std::vector<const char*> names;
    for (const SettingsFileTable& table : tables) {
        names.push_back(table.name);
    }
    // toml++ keeps keys sorted, so of two unknown names the first in key order is reported, not
    // the first in the file.
    for (auto&& [key, value] : root) {
        bool known = false;
        for (const char* name : names) {
            // The match is exact while the hint folds case: [Mqtt] is refused where "mqtt" is
            // listed, and gets that name as its suggestion. A listed name holding a plain value
            // passes this loop.
            known = known || key.str() == name;
        }
        if (known) {
            continue;
        }
        const char* nearest = NearestName(key.str(), names);
        const std::string hint = nearest != nullptr
                                     ? " (did you mean [" + std::string(nearest) + "]?)"
                                     : " (its tables: " + ListedNames(names, "[", "]") + ")";
        *error = SettingsPlace(path, value) +
                 (value.is_table()
                      ? "unknown table [" + core::EscapeControlCharacters(key.str()) + "]"
                      : "unknown setting " + QuotedForMessage(key.str()) + " outside any table") +
                 hint;
        return false;
    }
    for (const SettingsFileTable& table : tables) {
        // Each check gets the whole root, so it is called even when the file lacks its table.
        if (!table.check(root, path, error)) {
            return false;
        }
    }
    return true;
}
