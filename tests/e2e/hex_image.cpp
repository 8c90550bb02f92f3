/*
 * Reads the text one character at a time, holding the first digit of a pair until its second
 * arrives. The pairs gather in a local vector that reaches the caller only when the whole text was
 * good.
 */
#include "tests/e2e/hex_image.h"

#include "core/hex_text.h"

bool ParseCommentedHex(const std::string& text, std::vector<std::uint8_t>* bytes,
                       std::string* error) {
    std::vector<std::uint8_t> parsed;
    int line = 1;
    int high = -1; // first digit of a pair while its second is awaited
    bool comment = false;
    for (const char c : text) {
        // The line feed is let through, so that it ends the comment and is counted below.
        if (comment && c != '\n') {
            continue;
        }
        const int value = core::HexDigitValue(c);
        if (value >= 0) {
            if (high < 0) {
                high = value;
            } else {
                parsed.push_back(static_cast<std::uint8_t>(high * 16 + value));
                high = -1;
            }
            continue;
        }
        if (c != '#' && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            *error = "line " + std::to_string(line) + ": '" + std::string(1, c) +
                     "' is neither a hex digit nor a blank (comments start with '#')";
            return false;
        }
        // Reached by blanks, line feeds and '#' alike, so nothing may split a pair: "C F" fails
        // here.
        if (high >= 0) {
            *error = "line " + std::to_string(line) + ": a hex digit without its pair";
            return false;
        }
        // Any blank sets this back to false, but within a comment only the line feed gets this
        // far.
        comment = c == '#';
        if (c == '\n') {
            ++line;
        }
    }
    if (high >= 0) {
        *error = "line " + std::to_string(line) + ": a hex digit without its pair at the end";
        return false;
    }
    *bytes = std::move(parsed);
    return true;
}
