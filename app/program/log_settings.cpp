/*
 * Decides the form of stderr lines from the [log] table and the command-line option, and switches
 * stderr over when the outcome is JSON. Both sources go through ParseLogFormat, so they accept the
 * same two words.
 */
#include "app/program/log_settings.h"

#include "app/program/json_stderr.h"
#include "publish/mqtt_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_table.h"

namespace {

const char* const kLogFormats[] = {"text", "json"};

const SettingKey<LogSettings> kLogKeys[] = {
    {.name = "format",
     .type = SettingType::Choice,
     .choices = kLogFormats,
     .apply = [](const std::string& text, LogSettings* settings,
                 std::string*) { return ParseLogFormat(text, &settings->format); }},
};

} // namespace

const SettingsTable<LogSettings> kLogSettingsTable = {.name = "log", .keys = kLogKeys};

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
    // Works on a copy seeded with the caller's value, so an absent key keeps that value and a
    // failed read leaves it alone.
    LogSettings settings{.format = *format};
    if (!ReadSettingsTableFile(path, kLogSettingsTable, &settings, error)) {
        return false;
    }
    *format = settings.format;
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
    // Read even when the option decides, so that a refused table still reaches the caller through
    // the result.
    const bool fileRead = LoadLogSettingsFile(DefaultConfigPath(), &fromFile, error);
    if (!formatOption) {
        format = fromFile;
    }
    // Done before a failed read is returned, so a refusal the caller then prints already has the
    // chosen form.
    if (format == LogFormat::Json) {
        SendStderrAsJsonLines();
    }
    return fileRead;
}
