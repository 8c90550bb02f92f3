// Limits a settings file's shape before the TOML parser sees it. The parser descends once per
// nested table, array and dotted key part, so a table header of 50 000 dotted keys (100 KB)
// would overflow the stack: no settings file of ours needs more than a handful of levels.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kMaxSettingsDepth = 32;    // [ and { inside one another
inline constexpr int kMaxSettingsKeyParts = 32; // parts of one dotted key: a.b.c is 3
inline constexpr std::size_t kMaxSettingsKeys = 100000;

// True when `text` stays within the limits; else false with "line:column: problem" in `error`.
// Looks only at the TOML structure (strings, comments, brackets, dots, '='); whether the text is
// valid TOML is the parser's to say.
bool CheckSettingsShape(const std::string& text, std::string* error);
