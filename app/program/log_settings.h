// How stderr lines are written: the [log] table of the configuration file (tressel.toml),
// overridden by --log-format. `text` (the lines as they always were) unless one says `json`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class LogFormat { Text, Json };

struct LogSettings {
    LogFormat format = LogFormat::Text;
};

template <class Settings> struct SettingsTable;
// The [log] table's keys (settings/settings_table.h).
extern const SettingsTable<LogSettings> kLogSettingsTable;

// "text" or "json"; false on any other text.
bool ParseLogFormat(std::string_view text, LogFormat* format);

// Reads `format` of the [log] table of `path` into `format`; a missing file, table or key leaves
// it as it is. On a bad setting, false with "path:line:column: problem".
bool LoadLogSettingsFile(const std::string& path, LogFormat* format, std::string* error);

// The configuration file's [log] table, then `formatOption` (already checked) when given; with
// json, from here on every stderr line is a JSON object (json_stderr.h).
bool ApplyLogSettings(const std::optional<std::string>& formatOption, std::string* error);
