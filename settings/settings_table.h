// One table of tressel.toml ([scan], [http], [mqtt], ...) described once, as rows: each key with
// its type, its range and the field of the settings it fills. The field's member initializer in
// the settings struct is the key's default. ReadSettingsTable does the rest: the table's own type,
// unknown keys (named with the nearest known one, settings/nearest_name.h), each key's type and
// range, each refused in one line "path:line:column: problem". A table is one SettingsTable; a
// table of the file is one row of the program's list of them (SettingsFileTable).
#pragma once

#include "settings/settings_file.h"

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class SettingType {
    Text,   // a string: "'KEY' must be a text in quotes"
    Whole,  // an integer from `low` to `high`: "'KEY' must be a whole number from LOW to HIGH"
    Switch, // true or false: "'KEY' must be true or false"
    Choice, // one of the texts of `choices`: "'KEY' must be \"a\" or \"b\""
};

template <class Member> struct SettingField;
template <class Settings, class Value> struct SettingField<Value Settings::*> {
    using SettingsType = Settings;
    using ValueType = Value;
};

// Stores a checked value in the field `kField` (a std::string, bool or whole-number member).
template <auto kField>
void StoreIn(typename SettingField<decltype(kField)>::SettingsType* settings,
             const toml::node& value) {
    using Value = typename SettingField<decltype(kField)>::ValueType;
    // The value's type is checked before; a row whose type does not fit its field stores nothing.
    if constexpr (std::is_same_v<Value, std::string>) {
        if (const auto* text = value.as_string()) {
            settings->*kField = text->get();
        }
    } else if constexpr (std::is_same_v<Value, bool>) {
        if (const auto* flag = value.as_boolean()) {
            settings->*kField = flag->get();
        }
    } else if (const auto* whole = value.as_integer()) {
        // Within the row's range, which the row keeps within the field's type.
        settings->*kField = static_cast<Value>(whole->get());
    }
}

template <class Settings> struct SettingKey {
    const char* name;
    SettingType type;
    std::int64_t low = 0; // Whole: the range, both ends included
    std::int64_t high = 0;
    std::span<const char* const> choices = {}; // Choice: the texts it takes
    // Where the value goes, `StoreIn<&Settings::field>`; none when `apply` takes it.
    void (*store)(Settings* settings, const toml::node& value) = nullptr;
    // Text and Choice: takes a text that must be read further (an address, a URL, a choice) instead
    // of storing it; false with the whole problem in `problem` (the place is put before it).
    bool (*apply)(const std::string& text, Settings* settings, std::string* problem) = nullptr;
};

template <class Settings> struct SettingsTable {
    using SettingsType = Settings;
    const char* name; // "mqtt" for [mqtt]
    std::span<const SettingKey<Settings>> keys;
    // What holds between keys, once every key is read (a path's form, keys that exclude each
    // other); false with the error set (SettingsPlace for its place). Optional.
    bool (*finish)(const toml::table& table, const std::string& path, Settings* settings,
                   std::string* error) = nullptr;
};

// "path:line:column: " of a node, the start of every refusal.
std::string SettingsPlace(const std::string& path, const toml::node& node);

// "unknown setting 'KEY' in [TABLE]" and the nearest known key, or the known keys when none is
// near.
std::string UnknownSettingText(std::string_view key, std::string_view table,
                               std::span<const char* const> known);

// The value of one key checked against its type and range: false with "'KEY' must be ..." set.
struct SettingRange {
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::span<const char* const> choices;
};
bool CheckSettingType(const toml::node& value, const char* key, SettingType type,
                      const SettingRange& range, std::string* problem);

// Reads [table.name] of `root` (a file parsed by ReadSettingsFile) into `settings`. A missing
// table leaves them as they are; a table in error leaves them as they are too, and gives false with
// the refusal in `error`.
template <class Settings>
bool ReadSettingsTable(const toml::table& root, const std::string& path,
                       const SettingsTable<Settings>& table, Settings* settings,
                       std::string* error) {
    const toml::node* node = root.get(table.name);
    if (node == nullptr) {
        return true;
    }
    const toml::table* values = node->as_table();
    if (values == nullptr) {
        *error = SettingsPlace(path, *node) + "'" + table.name + "' must be a table: [" +
                 table.name + "]";
        return false;
    }
    std::vector<const char*> known;
    for (const SettingKey<Settings>& key : table.keys) {
        known.push_back(key.name);
    }
    for (auto&& [key, value] : *values) {
        bool found = false;
        for (const char* name : known) {
            found = found || key.str() == name;
        }
        if (!found) {
            *error = SettingsPlace(path, value) + UnknownSettingText(key.str(), table.name, known);
            return false;
        }
    }
    Settings next = *settings;
    for (const SettingKey<Settings>& key : table.keys) {
        const toml::node* value = values->get(key.name);
        if (value == nullptr) {
            continue;
        }
        std::string problem;
        if (!CheckSettingType(*value, key.name, key.type, {key.low, key.high, key.choices},
                              &problem)) {
            *error = SettingsPlace(path, *value) + problem;
            return false;
        }
        if (key.apply != nullptr && value->is_string()) {
            if (!key.apply(value->as_string()->get(), &next, &problem)) {
                *error = SettingsPlace(path, *value) + problem;
                return false;
            }
            continue;
        }
        if (key.store != nullptr) {
            key.store(&next, *value);
        }
    }
    if (table.finish != nullptr && !table.finish(*values, path, &next, error)) {
        return false;
    }
    *settings = std::move(next);
    return true;
}

// Reads [table.name] of the settings file at `path` into `settings`, as ReadSettingsTable does; a
// file that is not there leaves them as they are.
template <class Settings>
bool ReadSettingsTableFile(const std::string& path, const SettingsTable<Settings>& table,
                           Settings* settings, std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    if (file == SettingsRead::Missing) {
        return true; // no file: nothing configured
    }
    return file == SettingsRead::Read && ReadSettingsTable(root, path, table, settings, error);
}

// One table of a settings file, as the file's list of tables names it: its name and a check that
// reads it into fresh settings (the same refusals as the program's own reading).
struct SettingsFileTable {
    const char* name;
    bool (*check)(const toml::table& root, const std::string& path, std::string* error);
};

// The row for `kTable`, a SettingsTable with linkage (its module's `extern const`).
template <auto& kTable> SettingsFileTable FileTableOf() {
    using Settings = typename std::remove_cvref_t<decltype(kTable)>::SettingsType;
    return {.name = kTable.name,
            .check = [](const toml::table& root, const std::string& path, std::string* error) {
                Settings fresh;
                return ReadSettingsTable(root, path, kTable, &fresh, error);
            }};
}

// The whole of a parsed settings file against its list of tables: a table or key at the top that
// none of them names is refused ("unknown table [mqt] (did you mean [mqtt]?)"), then each table is
// read with its own refusals. The first refusal in `error`.
bool CheckSettingsFile(const toml::table& root, const std::string& path,
                       std::span<const SettingsFileTable> tables, std::string* error);
