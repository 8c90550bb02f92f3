// The alarm rules' file changed in place, as a person who edits it by hand would: only the
// entries whose values changed are touched, a changed number is written as it was typed, and
// comments, order, spacing and the number forms of everything else stay as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One sensor's rule as the settings table holds it: each limit as the text typed in its cell
// (none: the cell is empty). A rule with neither limit nor no-reading time is no rule.
struct TypedAlarmRule {
    enum Field { Low, High, Hysteresis, NoReadingSeconds, FieldCount };
    std::string sensorKey;
    std::optional<std::string> fields[FieldCount];
};

// The TOML key of `field` ("low", "high", "hysteresis", "no-reading-seconds").
const char* AlarmFieldKey(TypedAlarmRule::Field field);

// `text` (the file's text, which must load) changed so that it holds `rules` and no others:
// values that differ are replaced, values added go after the table's last line, tables of rules
// that are gone are removed with their lines, and new rules are appended. A number typed in a
// form the file format does not take (".5", "5.") is written in its plain form. False with
// `error` when `text` does not load or the result would not give back `rules`.
bool EditAlarmsText(const std::string& text, const std::vector<TypedAlarmRule>& rules,
                    std::string* edited, std::string* error);

// Writes `rules` into the file at `path` by EditAlarmsText (a missing file starts with the
// format's comment), replacing it in one step. A file that does not load is left as it is.
// Empty: saved; else what went wrong.
std::string SaveAlarmsInPlace(const std::string& path, const std::vector<TypedAlarmRule>& rules);
