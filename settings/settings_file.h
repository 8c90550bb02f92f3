// Reading a settings file (tressel.toml, alarms.toml): opened the one safe way (core/input_file.h),
// its shape checked before the parser sees it (settings_text_check.h), parsed to a TOML table.
// Every table of tressel.toml ([mqtt] and the others) is read through ReadSettingsFile.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;

enum class SettingsRead {
    Read,    // `root` holds the file's tables
    Missing, // no file: nothing is configured (`root` empty)
    Failed,  // `error` says why in one line, "path: ..." or "path:line:column: ..."
};

// Reads `path`: a file that is not there is Missing; one that is there but cannot be used (a
// folder, a FIFO, a device, unreadable, larger than `limit`, too deeply nested, bad TOML) is
// Failed.
SettingsRead ReadSettingsFile(const std::string& path, toml::table* root, std::string* error,
                              std::size_t limit = kMaxSettingsBytes);

// The same over text already read; `sourceName` names it in messages.
SettingsRead ParseSettingsText(const std::string& text, const std::string& sourceName,
                               toml::table* root, std::string* error);

// A key or text of a settings file as a refusal quotes it: in single quotes, its line ends and
// other control characters written as escapes (`"a\nb"` is a valid quoted key), so the refusal
// stays one line and shows what the file holds.
std::string QuotedForMessage(std::string_view text);
