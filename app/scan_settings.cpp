/*
 * Settles the convert mode from three sources, each overriding the one before: the built-in Each,
 * the [scan] table of the TOML configuration file, and the command line option. The mode is set
 * only after both the file and the option have been accepted; on failure the error text is filled
 * and the mode in force stays as it was.
 */
#include "app/scan_settings.h"

#include "publish/mqtt_settings.h"

#include <fstream>
#include <sstream>
#include <toml++/toml.h>

namespace {

constexpr std::streamoff kMaxConfigBytes = 1 << 20;

std::string Place(const std::string& path, const toml::node& node) {
    const auto& where = node.source().begin;
    return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": ";
}

} // namespace

// Unknown text leaves `mode` untouched.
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
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return true; // no file: nothing configured
    }
    std::ostringstream content;
    content << file.rdbuf();
    // An empty file makes the stream insertion fail, and tellp then gives -1; that passes this
    // check and the empty text parses as an empty table.
    if (content.tellp() > kMaxConfigBytes) {
        *error = path + ": larger than a configuration file can be";
        return false;
    }
    toml::table root;
    // The parser reports bad TOML by throwing; it stops here.
    try {
        root = toml::parse(content.str(), path);
    } catch (const toml::parse_error& problem) {
        const auto& where = problem.source().begin;
        *error = path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                 ": " + std::string(problem.description());
        return false;
    }
    const toml::node* node = root.get("scan");
    // Other top-level tables are ignored here, but inside [scan] an unknown key is an error, so a
    // misspelt setting does not go unnoticed.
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
            *error =
                Place(path, value) + "unknown setting '" + std::string(key.str()) + "' in [scan]";
            return false;
        }
        const auto* text = value.as_string();
        // as_string gives null for a value such as convert = 1, so the null test must come first.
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
    // A bad file has already returned by now, so a valid option does not rescue it.
    if (convertOption && !ParseConvertMode(*convertOption, &mode)) {
        *error = "--convert takes each or together";
        return false;
    }
    SetConvertMode(mode);
    return true;
}
