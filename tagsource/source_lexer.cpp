/*
 * Cuts one source line into tokens and turns quoted text into the bytes that go into the tag.
 * SplitLine walks the line once with a single index, which ReadText and AppendLatin1 take by
 * reference and move past what they consume. The first error ends the line: the helpers fill the
 * LexError and false is passed up to the caller. Columns count bytes from 1, not characters, so a
 * UTF-8 character of two bytes moves the column by two.
 */
#include "tagsource/source_lexer.h"
#include "core/hex_text.h"

#include <cstdint>
#include <cstdio>

namespace tagsource {

namespace {

// The carriage return counts as a blank, so lines ending in CR LF give the same tokens as lines
// ending in LF.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool EndsWord(char c) {
    return IsBlank(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' ||
           c == '"';
}

// The UTF-8 character at line[i] as its code point, and its length in bytes; length 0 when the
// bytes there are no UTF-8.
std::uint32_t DecodeUtf8(std::string_view line, std::size_t i, std::size_t* length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(line[k]); };
    const unsigned char lead = byte(i);
    std::size_t n = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    // C0, C1 and F5 to FF never start a valid UTF-8 character; they leave n at 0 and are refused
    // below, as is a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, code = lead & 0x07u, least = 0x10000;
    }
    *length = 0;
    if (n == 0 || i + n > line.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        code = code << 6 | (byte(i + k) & 0x3Fu);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. E0 80 80, for example,
    // decodes to 0, which is below the least value 0x800 for three bytes.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    *length = n;
    return code;
}

// A character beyond ASCII goes into the tag as its Latin-1 byte, the tags' own 8-bit text; one
// that Latin-1 cannot hold (or bytes that are no UTF-8) is an error at its column.
bool AppendLatin1(std::string_view line, std::size_t& i, std::string* out, LexError* error) {
    std::size_t length = 0;
    const std::uint32_t code = DecodeUtf8(line, i, &length);
    // Set before either check, since both errors point at the character's first byte. On success
    // the caller ignores it.
    error->column = static_cast<int>(i) + 1;
    if (length == 0) {
        error->message = "text is not UTF-8 here: write \\xHH for a byte of its own";
        return false;
    }
    if (code > 0xFF) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
        error->message = "'" + std::string(line.substr(i, length)) + "' (" + hex +
                         ") is no Latin-1 character, the tag's 8-bit text";
        return false;
    }
    // One byte goes out however many came in: C3 A9 in the source becomes the single byte E9 in
    // the tag.
    out->push_back(static_cast<char>(code));
    i += length;
    return true;
}

// Reads the quoted text starting at line[i] == '"'; leaves i after the closing quote.
bool ReadText(std::string_view line, std::size_t& i, std::string* out, LexError* error) {
    // Kept for the error about a missing closing quote, which points at the opening quote rather
    // than at the end of the line.
    const int start = static_cast<int>(i) + 1;
    ++i;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (!AppendLatin1(line, i, out, error)) {
                return false;
            }
            continue;
        }
        if (c != '\\') {
            out->push_back(c);
            ++i;
            continue;
        }
        const int escapeColumn = static_cast<int>(i) + 1;
        // A backslash as the last character has nothing to escape, so the line ends up reported as
        // an unclosed text.
        if (i + 1 >= line.size()) {
            break;
        }
        const char e = line[i + 1];
        if (e == '"' || e == '\\') {
            out->push_back(e);
            // Exactly two hex digits are taken: \x41 gives 4 * 16 + 1 = 65, and a third digit
            // would be ordinary text. The byte is stored as it is, without the Latin-1 conversion.
            i += 2;
        } else if (e == 'x' && i + 3 < line.size() && core::HexDigitValue(line[i + 2]) >= 0 &&
                   core::HexDigitValue(line[i + 3]) >= 0) {
            out->push_back(static_cast<char>(core::HexDigitValue(line[i + 2]) * 16 +
                                             core::HexDigitValue(line[i + 3])));
            i += 4;
        } else {
            error->column = escapeColumn;
            error->message = "unknown escape in text: write \\\" \\\\ or \\xHH";
            return false;
        }
    }
    error->column = start;
    error->message = "text not closed: a quoted text ends on its own line with \"";
    return false;
}

} // namespace

// On failure the tokens found before the error stay in the vector, so callers must check the
// result before using them.
bool SplitLine(std::string_view line, std::vector<Token>* tokens, LexError* error) {
    tokens->clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        const int column = static_cast<int>(i) + 1;
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        // A quoted text is consumed whole by ReadText, so slashes inside one never reach this
        // test.
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        }
        if (c == '"') {
            Token token{TokenKind::Text, {}, column};
            if (!ReadText(line, i, &token.text, error)) {
                return false;
            }
            tokens->push_back(std::move(token));
            continue;
        }
        TokenKind kind = TokenKind::Word;
        switch (c) {
        case '{':
            kind = TokenKind::Open;
            break;
        case '}':
            kind = TokenKind::Close;
            break;
        case '[':
            kind = TokenKind::LBracket;
            break;
        case ']':
            kind = TokenKind::RBracket;
            break;
        case '(':
            kind = TokenKind::LParen;
            break;
        case ')':
            kind = TokenKind::RParen;
            break;
        default:
            break;
        }
        if (kind != TokenKind::Word) {
            tokens->push_back({kind, std::string(1, c), column});
            ++i;
            continue;
        }
        const std::size_t start = i;
        // A single slash stays in the word, while two end it: a/b is one word, and ab//c is the
        // word ab and a comment. The tests above have ruled out every ending at the first
        // character, so the word is never empty and the outer loop always advances.
        while (i < line.size() && !EndsWord(line[i]) &&
               !(line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            ++i;
        }
        tokens->push_back({TokenKind::Word, std::string(line.substr(start, i - start)), column});
    }
    return true;
}

} // namespace tagsource
