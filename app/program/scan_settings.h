// How a pass converts the thermometers: the [scan] table of the configuration file
// (tressel.toml), overridden by --convert. `each` (every sensor converts on its own) unless one of
// them says `together` (bus/segment_conversion.h).
#pragma once

#include "bus/segment_conversion.h"

#include <optional>
#include <string>
#include <string_view>

struct ScanSettings {
    ConvertMode convert = ConvertMode::Each;
};

template <class Settings> struct SettingsTable;
// The [scan] table's keys (settings/settings_table.h).
extern const SettingsTable<ScanSettings> kScanSettingsTable;

// "each" or "together"; false on any other text.
bool ParseConvertMode(std::string_view text, ConvertMode* mode);

// Reads `convert` of the [scan] table of `path` into `mode`; a missing file, table or key leaves
// it as it is. On a bad setting, false with "path:line:column: problem".
bool LoadScanSettingsFile(const std::string& path, ConvertMode* mode, std::string* error);

// The configuration file's [scan] table, then `convertOption` (already checked) when given; sets
// the mode the scripts run with.
bool ApplyScanSettings(const std::optional<std::string>& convertOption, std::string* error);
