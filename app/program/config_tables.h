// The tables of tressel.toml, one row each ([scan], [http], [mqtt]): a new table is its module's
// SettingsTable (settings/settings_table.h) and one row in config_tables.cpp, or for an output
// the settings table of its row in program_outputs.cpp. The start checks the
// whole file against them before it opens anything, so a typo in a table's name is refused like a
// typo in a key.
#pragma once

#include "settings/settings_table.h"

#include <span>
#include <string>

std::span<const SettingsFileTable> ConfigFileTables();

// Reads the configuration file `path` and checks it whole: a file that is not there is fine; one
// that cannot be used, an unknown table or key, or a bad setting gives false with the one-line
// refusal in `error`.
bool CheckConfigFile(const std::string& path, std::string* error);
