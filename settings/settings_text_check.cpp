/*
 * Goes through settings text once and refuses it when it nests too deep, has a key of too many
 * parts or holds too many settings. CheckSettingsShape counts brackets, dots and equals signs,
 * while Scanner keeps the position and passes over strings, so that signs inside them do not
 * count. Other mistakes, such as unmatched brackets, are left to the parser.
 */
#include "settings/settings_text_check.h"

#include <algorithm>

namespace {

// Line ends must be passed with Advance, which keeps `line` and `lineStart` right; a bare ++at is
// only for characters known not to be one.
struct Scanner {
    const std::string& text;
    std::size_t at = 0;
    int line = 1;
    std::size_t lineStart = 0;

    bool Done() const { return at >= text.size(); }
    bool StartsWith(const char* token) const {
        return text.compare(at, std::char_traits<char>::length(token), token) == 0;
    }
    void Advance() {
        if (text[at] == '\n') {
            ++line;
            lineStart = at + 1;
        }
        ++at;
    }
    // Both numbers start at 1 and the column counts bytes: in "a\n[[" the last bracket is at 3
    // with lineStart 2, giving "2:2: ".
    std::string Where() const {
        return std::to_string(line) + ":" + std::to_string(at - lineStart + 1) + ": ";
    }
    // Passes a string starting at `at` (the quote); an unended one runs to the end of the text.
    void SkipString() {
        const char quote = text[at];
        const bool basic = quote == '"';
        const char* triple = basic ? "\"\"\"" : "'''";
        if (StartsWith(triple)) {
            at += 3;
            while (!Done() && !StartsWith(triple)) {
                // Passes the backslash here and the escaped character below, so an escaped quote
                // does not help to end the string.
                if (basic && text[at] == '\\' && at + 1 < text.size()) {
                    Advance();
                }
                Advance();
            }
            // A multi-line string may end with up to two more quotes.
            at = std::min(text.size(), at + 3);
            while (!Done() && text[at] == quote) {
                ++at;
            }
            return;
        }
        ++at;
        // Stops before a line end, so the main loop still counts the line and resets the key
        // parts.
        while (!Done() && text[at] != quote && text[at] != '\n') {
            if (basic && text[at] == '\\' && at + 1 < text.size() && text[at + 1] != '\n') {
                ++at;
            }
            ++at;
        }
        if (!Done() && text[at] == quote) {
            ++at;
        }
    }
};

} // namespace

bool CheckSettingsShape(const std::string& text, std::string* error) {
    Scanner scan{text};
    int depth = 0;
    int keyParts = 1;
    std::size_t keys = 0;
    while (!scan.Done()) {
        const char c = text[scan.at];
        if (c == '"' || c == '\'') {
            scan.SkipString();
            continue;
        }
        if (c == '#') {
            while (!scan.Done() && text[scan.at] != '\n') {
                ++scan.at;
            }
            continue;
        }
        if (c == '[' || c == '{') {
            // A header such as "[[alarm]]" goes to depth 2 and back to 0, so tables one after
            // another do not add up.
            if (++depth > kMaxSettingsDepth) {
                *error = scan.Where() + "tables or lists nested more than " +
                         std::to_string(kMaxSettingsDepth) + " deep";
                return false;
            }
        } else if (c == ']' || c == '}') {
            // Held at 0, so surplus closing brackets cannot make room for deeper nesting later.
            depth = depth > 0 ? depth - 1 : 0;
        }
        if (c == '.') {
            // Dots in numbers and times count too; none has more than a few.
            if (++keyParts > kMaxSettingsKeyParts) {
                *error = scan.Where() + "a key of more than " +
                         std::to_string(kMaxSettingsKeyParts) + " dotted parts";
                return false;
            }
        } else if (c == '=' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' ||
                   c == '\n') {
            keyParts = 1;
        }
        if (c == '=' && ++keys > kMaxSettingsKeys) {
            *error = scan.Where() + "more than " + std::to_string(kMaxSettingsKeys) + " settings";
            return false;
        }
        scan.Advance();
    }
    return true;
}
