// The alarm rules' file, `$XDG_CONFIG_HOME/tressel/alarms.toml` (docs/alarms.md): one [[alarm]]
// table per sensor key, meant to be edited by hand as well as by the settings dialog. A file
// with an error is reported as file:line:column and never overwritten.
#pragma once

#include "readings/alarm_rule.h"

#include <string>
#include <vector>

struct AlarmsFileResult {
    bool ok = false;
    std::vector<AlarmRule> rules;
    std::string error; // "FILE:LINE:COLUMN: what is wrong" when not ok
};

// `$XDG_CONFIG_HOME/tressel/alarms.toml`, or `~/.config/tressel/alarms.toml` without it.
std::string DefaultAlarmsPath();

// The rules of the file at `path`; a file that does not exist gives no rules and ok.
AlarmsFileResult LoadAlarmsFile(const std::string& path);
// The rules of a TOML text; `sourceName` names it in errors.
AlarmsFileResult ParseAlarms(const std::string& text, const std::string& sourceName);

// Writes `rules` to `path` (its folder made when missing), replacing the file in one step. An
// existing file that does not load is left as it is and its error given back. Empty: saved.
std::string SaveAlarmsFile(const std::string& path, const std::vector<AlarmRule>& rules);
// The file's text for `rules`, with a short comment on the format.
std::string FormatAlarms(const std::vector<AlarmRule>& rules);
