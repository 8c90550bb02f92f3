/*
 * Turns a settings file into a TOML table, or into one line saying why it could not.
 * ReadSettingsFile loads the bytes and hands them to ParseSettingsText, which checks their shape
 * before parsing. Failures come back as SettingsRead values, with parse errors caught here.
 */
#include "settings/settings_file.h"

#include "core/control_escapes.h"
#include "core/input_file.h"
#include "settings/settings_text_check.h"

namespace {

// The parser's descriptions may quote the text they stopped at, line ends and all.
std::string OneLine(std::string_view text) {
    // Each line end or NUL becomes one space, so a quoted excerpt cannot split or cut short the
    // message.
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r' || c == '\0') {
            c = ' ';
        }
    }
    return line;
}

} // namespace

SettingsRead ReadSettingsFile(const std::string& path, toml::table* root, std::string* error,
                              std::size_t limit) {
    *root = toml::table();
    const InputFile file = ReadInputFile(path, limit);
    // Tested before Ok() so that an absent file is not reported as a failure; `error` stays
    // untouched.
    if (file.problem == InputProblem::Missing) {
        return SettingsRead::Missing;
    }
    if (!file.Ok()) {
        *error = path + ": cannot be used: " + file.reason;
        return SettingsRead::Failed;
    }
    return ParseSettingsText(file.bytes, path, root, error);
}

SettingsRead ParseSettingsText(const std::string& text, const std::string& sourceName,
                               toml::table* root, std::string* error) {
    std::string shape;
    if (!CheckSettingsShape(text, &shape)) {
        *error = sourceName + ":" + shape;
        return SettingsRead::Failed;
    }
    // The parser reports bad TOML by throwing; it stops here.
    try {
        *root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& problem) {
        const auto& where = problem.source().begin;
        *error = sourceName + ":" + std::to_string(where.line) + ":" +
                 std::to_string(where.column) + ": " + OneLine(problem.description());
        return SettingsRead::Failed;
    }
    return SettingsRead::Read;
}

std::string QuotedForMessage(std::string_view text) {
    return "'" + core::EscapeControlCharacters(text) + "'";
}
