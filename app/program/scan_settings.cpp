#include "app/program/scan_settings.h"

#include "publish/mqtt_settings.h"
#include "settings/settings_file.h"

#include <toml++/toml.h>

namespace {

std::string Place(const std::string& path, const toml::node& node) {
    const auto& where = node.source().begin;
    return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": ";
}

} // namespace

bool ParseConvertMode(std::string_view text, ConvertMode* mode) {
    if (text == "each") {
        *mode = ConvertMode::Each;
        return true;
    }
    if (text == "together") {
        *mode = ConvertMode::Together;
        return true;
    }
    return false;
}

bool LoadScanSettingsFile(const std::string& path, ConvertMode* mode, std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    if (file == SettingsRead::Missing) {
        return true; // no file: nothing configured
    }
    if (file == SettingsRead::Failed) {
        return false;
    }
    const toml::node* node = root.get("scan");
    if (node == nullptr) {
        return true;
    }
    const toml::table* table = node->as_table();
    if (table == nullptr) {
        *error = Place(path, *node) + "'scan' must be a table: [scan]";
        return false;
    }
    for (auto&& [key, value] : *table) {
        if (key.str() != "convert") {
            *error = Place(path, value) + "unknown setting " + QuotedForMessage(key.str()) +
                     " in [scan]";
            return false;
        }
        const auto* text = value.as_string();
        if (text == nullptr || !ParseConvertMode(text->get(), mode)) {
            *error = Place(path, value) + "'convert' must be \"each\" or \"together\"";
            return false;
        }
    }
    return true;
}

bool ApplyScanSettings(const std::optional<std::string>& convertOption, std::string* error) {
    ConvertMode mode = ConvertMode::Each;
    if (!LoadScanSettingsFile(DefaultConfigPath(), &mode, error)) {
        return false;
    }
    if (convertOption && !ParseConvertMode(*convertOption, &mode)) {
        *error = "--convert takes each or together";
        return false;
    }
    SetConvertMode(mode);
    return true;
}
