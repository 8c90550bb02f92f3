// Splits one line of a tag source into tokens, each with its column. A line comment starts with
// "//" outside a quoted text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tagsource {

enum class TokenKind {
    Word,     // names, #XXXX codes, numbers, hex bytes, rom:XXXX, "bytes"
    Text,     // a quoted text; `text` holds its bytes with the escapes resolved
    Open,     // {
    Close,    // }
    LBracket, // [
    RBracket, // ]
    LParen,   // (
    RParen,   // )
};

struct Token {
    TokenKind kind;
    std::string text;
    int column; // 1-based
};

struct LexError {
    int column = 0;
    std::string message;
};

// Tokens of `line`; false with `error` set when a text is not closed or holds a bad escape.
bool SplitLine(std::string_view line, std::vector<Token>* tokens, LexError* error);

} // namespace tagsource
