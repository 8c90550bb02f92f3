// Whether the windows tell the desktop of alarms: the [notifications] table of tressel.toml. A
// notification is shown when an alarm is raised and when it clears, unless `desktop = false`.
#pragma once

#include <string>

struct NotificationSettings {
    bool desktop = true;
};

template <class Settings> struct SettingsTable;
// The [notifications] table's keys (settings/settings_table.h).
extern const SettingsTable<NotificationSettings> kNotificationSettingsTable;

// The [notifications] table of `path`; a missing file, table or key leaves the default. On a bad
// setting, false with "path:line:column: problem" (the start has refused such a file before).
bool LoadNotificationSettings(const std::string& path, NotificationSettings* settings,
                              std::string* error);
