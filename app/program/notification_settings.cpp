/*
 * Fills NotificationSettings from its table in the configuration file, in two steps: parse the
 * file, then apply the key table to the parsed tree.
 */
#include "app/program/notification_settings.h"

#include "settings/settings_file.h"
#include "settings/settings_table.h"

#include <toml++/toml.h>

namespace {

const SettingKey<NotificationSettings> kNotificationKeys[] = {
    {.name = "desktop",
     .type = SettingType::Switch,
     .store = StoreIn<&NotificationSettings::desktop>},
};

} // namespace

const SettingsTable<NotificationSettings> kNotificationSettingsTable = {.name = "notifications",
                                                                        .keys = kNotificationKeys};

bool LoadNotificationSettings(const std::string& path, NotificationSettings* settings,
                              std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    if (file == SettingsRead::Missing) {
        return true;
    }
    // The order of the operands matters: after a failed read the result is false at once, and the
    // empty tree is not taken for a file without the table.
    return file == SettingsRead::Read &&
           ReadSettingsTable(root, path, kNotificationSettingsTable, settings, error);
}
