#include "app/program/log_settings.h"

#include "app/program/json_stderr.h"
#include "publish/mqtt_settings.h"
#include "settings/settings_file.h"

#include <toml++/toml.h>

namespace {

std::string Place(const std::string& path, const toml::node& node) {
    const auto& where = node.source().begin;
    return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": ";
}

} // namespace

bool ParseLogFormat(std::string_view text, LogFormat* format) {
    if (text == "text") {
        *format = LogFormat::Text;
        return true;
    }
    if (text == "json") {
        *format = LogFormat::Json;
        return true;
    }
    return false;
}

bool LoadLogSettingsFile(const std::string& path, LogFormat* format, std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    if (file == SettingsRead::Missing) {
        return true;
    }
    if (file == SettingsRead::Failed) {
        return false;
    }
    const toml::node* node = root.get("log");
    if (node == nullptr) {
        return true;
    }
    const toml::table* table = node->as_table();
    if (table == nullptr) {
        *error = Place(path, *node) + "'log' must be a table: [log]";
        return false;
    }
    for (auto&& [key, value] : *table) {
        if (key.str() != "format") {
            *error =
                Place(path, value) + "unknown setting " + QuotedForMessage(key.str()) + " in [log]";
            return false;
        }
        const auto* text = value.as_string();
        if (text == nullptr || !ParseLogFormat(text->get(), format)) {
            *error = Place(path, value) + "'format' must be \"text\" or \"json\"";
            return false;
        }
    }
    return true;
}

bool ApplyLogSettings(const std::optional<std::string>& formatOption, std::string* error) {
    LogFormat format = LogFormat::Text;
    // The option wins, so a bad [log] table is said in the form the option asks for.
    if (formatOption && !ParseLogFormat(*formatOption, &format)) {
        *error = "--log-format takes text or json";
        return false;
    }
    LogFormat fromFile = LogFormat::Text;
    const bool fileRead = LoadLogSettingsFile(DefaultConfigPath(), &fromFile, error);
    if (!formatOption) {
        format = fromFile;
    }
    if (format == LogFormat::Json) {
        SendStderrAsJsonLines();
    }
    return fileRead;
}
