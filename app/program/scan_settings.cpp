/*
 * Settles the convert mode from a default, the configuration file and the command line, each
 * overriding the one before. The file's value and the option both go through ParseConvertMode, so
 * they accept the same words.
 */
#include "app/program/scan_settings.h"

#include "publish/mqtt_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_table.h"

namespace {

// Must list the same words as ParseConvertMode, which turns the accepted text into the mode.
const char* const kConvertModes[] = {"each", "together"};

const SettingKey<ScanSettings> kScanKeys[] = {
    {.name = "convert",
     .type = SettingType::Choice,
     .choices = kConvertModes,
     .apply = [](const std::string& text, ScanSettings* settings,
                 std::string*) { return ParseConvertMode(text, &settings->convert); }},
};

} // namespace

const SettingsTable<ScanSettings> kScanSettingsTable = {.name = "scan", .keys = kScanKeys};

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
    // Starts from the caller's mode, so a file without the key hands the same value back; on
    // failure *mode is not written.
    ScanSettings settings{.convert = *mode};
    if (!ReadSettingsTableFile(path, kScanSettingsTable, &settings, error)) {
        return false;
    }
    *mode = settings.convert;
    return true;
}

bool ApplyScanSettings(const std::optional<std::string>& convertOption, std::string* error) {
    ConvertMode mode = ConvertMode::Each;
    if (!LoadScanSettingsFile(DefaultConfigPath(), &mode, error)) {
        return false;
    }
    // The file is read first even when the option is given, so a bad file fails the call either
    // way.
    if (convertOption && !ParseConvertMode(*convertOption, &mode)) {
        *error = "--convert takes each or together";
        return false;
    }
    SetConvertMode(mode);
    return true;
}
