// One sensor's alarm rules moved to another key in the rules' file, changing only the quoted key
// on each of its `sensor = "..."` lines: comments, order and everything else stay as written.
#pragma once

#include <string>

// `text` (the file's text, which must load) with every rule of `oldKey` naming `newKey`;
// `moved` counts them. False with `error` when `text` does not load or `newKey` already has a
// rule (two rules for one sensor are refused by the file's reader).
bool RenameAlarmSensor(const std::string& text, const std::string& oldKey,
                       const std::string& newKey, std::string* edited, int* moved,
                       std::string* error);

// The file at `path` changed by RenameAlarmSensor and replaced in one step. A missing file has
// no rules: nothing to move. Empty: done (or nothing to do); else what went wrong, and the file
// is as it was.
std::string RenameAlarmSensorInFile(const std::string& path, const std::string& oldKey,
                                    const std::string& newKey, int* moved);
