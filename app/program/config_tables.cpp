/*
 * Builds the list of tables the configuration file may hold and checks a parsed file against it.
 * CheckConfigFile parses first and passes the whole tree on with the list; a file that fails to
 * parse never reaches that check.
 */
#include "app/program/config_tables.h"

#include "app/program/log_settings.h"
#include "app/program/notification_settings.h"
#include "app/program/program_outputs.h"
#include "app/program/scan_settings.h"
#include "settings/settings_file.h"

#include <vector>

std::span<const SettingsFileTable> ConfigFileTables() {
    // Made at first use, once every module's table exists.
    // The outputs' tables are their rows' (program_outputs.cpp).
    static const std::vector<SettingsFileTable> tables = [] {
        // With the four rows of OutputTable the list has seven entries: scan, the outputs in their
        // own order, log, notifications.
        std::vector<SettingsFileTable> all = {FileTableOf<kScanSettingsTable>()};
        for (const OutputRow& output : OutputTable()) {
            all.push_back(output.settingsTable());
        }
        all.push_back(FileTableOf<kLogSettingsTable>());
        all.push_back(FileTableOf<kNotificationSettingsTable>());
        return all;
    }();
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
