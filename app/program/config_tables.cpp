#include "app/program/config_tables.h"

#include "app/program/log_settings.h"
#include "app/program/notification_settings.h"
#include "app/program/scan_settings.h"
#include "publish/mqtt_settings.h"
#include "settings/settings_file.h"
#include "web/http_settings.h"

#include <vector>

std::span<const SettingsFileTable> ConfigFileTables() {
    // Made at first use, once every module's table exists.
    static const std::vector<SettingsFileTable> tables = {
        FileTableOf<kScanSettingsTable>(),
        FileTableOf<kHttpSettingsTable>(),
        FileTableOf<kMqttSettingsTable>(),
        FileTableOf<kLogSettingsTable>(),
        FileTableOf<kNotificationSettingsTable>(),
    };
    return tables;
}

bool CheckConfigFile(const std::string& path, std::string* error) {
    toml::table root;
    switch (ReadSettingsFile(path, &root, error)) {
    case SettingsRead::Missing:
        return true;
    case SettingsRead::Failed:
        return false;
    case SettingsRead::Read:
        break;
    }
    return CheckSettingsFile(root, path, ConfigFileTables(), error);
}
