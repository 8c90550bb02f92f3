#include "tagsource/source_lexer.h"

namespace tagsource {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool EndsWord(char c) {
    return IsBlank(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' ||
           c == '"';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads the quoted text starting at line[i] == '"'; leaves i after the closing quote.
bool ReadText(std::string_view line, std::size_t& i, std::string* out, LexError* error) {
    const int start = static_cast<int>(i) + 1;
    ++i;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c != '\\') {
            out->push_back(c);
            ++i;
            continue;
        }
        const int escapeColumn = static_cast<int>(i) + 1;
        if (i + 1 >= line.size()) {
            break;
        }
        const char e = line[i + 1];
        if (e == '"' || e == '\\') {
            out->push_back(e);
            i += 2;
        } else if (e == 'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 &&
                   HexValue(line[i + 3]) >= 0) {
            out->push_back(static_cast<char>(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3])));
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
        while (i < line.size() && !EndsWord(line[i]) &&
               !(line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            ++i;
        }
        tokens->push_back({TokenKind::Word, std::string(line.substr(start, i - start)), column});
    }
    return true;
}

} // namespace tagsource
