/*
 * Turns the value of a tag source element into bytes and back into text. EncodeValue picks a form
 * from the code's value type and hands the tokens from `first` on to one encoder, unless an
 * opening bracket overrides the form. ValueSourceText chooses through the same FormOf and falls
 * back to brackets where an integer or ROM form cannot carry the bytes. The two directions must
 * change together, since each printed form has to be one that the encoders accept. Encoders append
 * to a list that EncodeValue clears first, and report a fault with its column through Fail.
 */
#include "tagsource/value_forms.h"
#include "core/hex_text.h"
#include "core/rom.h"

#include <cstdio>

namespace tagsource {

namespace {

enum class Form { Text, LittleEndian, BigEndian, Rom, Hex };

constexpr int kRomBytes = 8;

// Both directions ask this one function, so a value type moved to another case changes reading and
// printing together. Types not listed are written as plain hex bytes.
Form FormOf(DescriptorCode code) {
    switch (ValueType(code)) {
    case kValueTypeText:
    case kValueTypePassword:
        return Form::Text;
    case kValueTypeDecimal:
    case kValueTypeTimeDate:
        return Form::LittleEndian;
    case kValueTypeNboDecimal:
        return Form::BigEndian;
    case kValueTypeRomUncompressed:
        return Form::Rom;
    default:
        return Form::Hex;
    }
}

// Appends the bytes of an even run of hex digits in the order written; false if not such a run.
bool AppendHexRun(const std::string& digits, std::vector<std::uint8_t>* bytes) {
    // An empty run is refused too, so a caller never takes a word without digits for a value of no
    // bytes.
    if (digits.empty() || digits.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = core::HexDigitValue(digits[i]);
        const int low = core::HexDigitValue(digits[i + 1]);
        // Both digits are checked before the push, so a bad two-digit word appends nothing. A
        // longer run may leave its earlier bytes behind, which is why the ROM readers collect into
        // a list of their own.
        if (high < 0 || low < 0) {
            return false;
        }
        bytes->push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// Returns false in every case, so that an encoder can record the fault and leave in one statement.
bool Fail(ValueError* error, int column, std::string message) {
    error->column = column;
    error->message = std::move(message);
    return false;
}

// Fewest bytes that hold `magnitude` as an unsigned number, or, when `negative`, -magnitude as a
// two's complement number.
int FewestBytes(std::uint64_t magnitude, bool negative) {
    // Stops before width 8, because shifting a 64-bit one by 64 is undefined; whatever does not
    // fit in 7 bytes gets 8.
    for (int width = 1; width < kMostIntegerBytes; ++width) {
        const std::uint64_t limit = std::uint64_t{1} << (8 * width);
        // The negative range reaches one further than the positive half: -128 has magnitude 128 =
        // 256 / 2 and fits in 1 byte, -129 needs 2. Without a sign, 255 fits in 1 byte and 256
        // needs 2.
        if (negative ? magnitude <= limit / 2 : magnitude < limit) {
            return width;
        }
    }
    return kMostIntegerBytes;
}

// Sign and magnitude are returned apart, so the full unsigned range up to 2^64 - 1 and negatives
// down to -2^63 both fit. A plus sign is refused, and on failure `magnitude` is left unset.
bool ParseDecimal(const std::string& word, std::uint64_t* magnitude, bool* negative) {
    std::size_t i = 0;
    *negative = !word.empty() && word[0] == '-';
    if (*negative) {
        i = 1;
    }
    // An empty word and a lone minus sign both end here.
    if (i == word.size()) {
        return false;
    }
    std::uint64_t value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(word[i] - '0');
        // Tests for overflow before multiplying. At 1844674407370955161 a next digit 5 still
        // passes and gives 2^64 - 1; a 6 lowers the quotient to 1844674407370955160 and is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    if (*negative && value > (std::uint64_t{1} << 63)) {
        return false;
    }
    *magnitude = value;
    return true;
}

// Used in the error text and in the printed width, where the unit must be a word that
// EncodeInteger accepts.
std::string WidthText(int width) {
    return std::to_string(width) + (width == 1 ? " byte" : " bytes");
}

// Reads one number with an optional width, which may widen the value but not cut it. 300 becomes
// 2C 01 little-endian and 01 2C big-endian; 1 (2 bytes) becomes 01 00 or 00 01.
bool EncodeInteger(const std::string& name, bool bigEndian, const std::vector<Token>& tokens,
                   std::size_t first, std::vector<std::uint8_t>* bytes, ValueError* error) {
    const Token& number = tokens[first];
    std::uint64_t magnitude = 0;
    bool negative = false;
    if (number.kind != TokenKind::Word || !ParseDecimal(number.text, &magnitude, &negative)) {
        return Fail(error, number.column,
                    name + " takes a decimal number of at most 8 bytes, e.g. " + name + " 1");
    }
    int width = FewestBytes(magnitude, negative);
    std::size_t next = first + 1;
    if (next < tokens.size() && tokens[next].kind == TokenKind::LParen) {
        const int widthColumn = tokens[next].column;
        // The bound comes first, so a width cut short at the end of the tokens is refused without
        // reading past them. Either unit word goes with any count.
        const bool formed = next + 3 < tokens.size() && tokens[next + 1].kind == TokenKind::Word &&
                            tokens[next + 2].kind == TokenKind::Word &&
                            (tokens[next + 2].text == "byte" || tokens[next + 2].text == "bytes") &&
                            tokens[next + 3].kind == TokenKind::RParen;
        const std::string& count = formed ? tokens[next + 1].text : std::string();
        // One digit from 1 to 8 keeps the width between 1 and 8, so the shifts further down stay
        // below 64.
        if (!formed || count.size() != 1 || count[0] < '1' || count[0] > '8') {
            return Fail(error, widthColumn, "a width is written (1 byte) to (8 bytes)");
        }
        const int stated = count[0] - '0';
        if (stated < width) {
            return Fail(error, number.column,
                        number.text + " does not fit in " + WidthText(stated));
        }
        width = stated;
        // Steps over the four tokens of the width: parenthesis, count, unit, parenthesis.
        next += 4;
    }
    if (next < tokens.size()) {
        return Fail(error, tokens[next].column,
                    "one number per element: nothing may follow " + number.text);
    }
    // Negates in unsigned arithmetic, which is defined even for 2^63. The high bytes come out as
    // FF, so -1 (2 bytes) gives FF FF.
    const std::uint64_t value = negative ? ~magnitude + 1 : magnitude;
    for (int k = 0; k < width; ++k) {
        const int shift = 8 * (bigEndian ? width - 1 - k : k);
        bytes->push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return true;
}

// Takes the bytes in the order written, whatever the element's type; no words between the brackets
// means an empty value.
bool EncodeBracketed(const std::vector<Token>& tokens, std::size_t first,
                     std::vector<std::uint8_t>* bytes, ValueError* error) {
    std::size_t i = first + 1;
    for (; i < tokens.size() && tokens[i].kind == TokenKind::Word; ++i) {
        if (tokens[i].text.size() != 2 || !AppendHexRun(tokens[i].text, bytes)) {
            return Fail(error, tokens[i].column,
                        "'" + tokens[i].text + "' is not a hex byte (two hex digits)");
        }
    }
    if (i == tokens.size() || tokens[i].kind != TokenKind::RBracket) {
        // When the tokens run out there is none to point at, so the column of the opening bracket
        // is given instead.
        return Fail(error, i < tokens.size() ? tokens[i].column : tokens[first].column,
                    "bytes in brackets end with ]");
    }
    if (i + 1 < tokens.size()) {
        return Fail(error, tokens[i + 1].column, "nothing may follow the closing ]");
    }
    return true;
}

bool EncodeText(const std::string& name, const std::vector<Token>& tokens, std::size_t first,
                std::vector<std::uint8_t>* bytes, ValueError* error) {
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Text) {
            return Fail(error, tokens[i].column,
                        name + " takes quoted text, e.g. " + name + " \"Office\"");
        }
        // Adds neither separator nor terminator: "Off" "ice" gives the same six bytes as "Office".
        bytes->insert(bytes->end(), tokens[i].text.begin(), tokens[i].text.end());
    }
    return true;
}

bool EncodeRoms(const std::string& name, const std::vector<Token>& tokens, std::size_t first,
                std::vector<std::uint8_t>* bytes, ValueError* error) {
    for (std::size_t i = first; i < tokens.size(); ++i) {
        std::vector<std::uint8_t> printed;
        // A ROM is 8 bytes: an element named (TsNetAddress) takes whole ROMs, any other length
        // written in brackets byte by byte; one given by its number (#0B34) takes any run of
        // bytes, as tags may hold them.
        const bool wholeRoms = name.empty() || name.front() != '#';
        if (tokens[i].kind != TokenKind::Word ||
            (wholeRoms && tokens[i].text.size() != 2 * kRomBytes) ||
            !AppendHexRun(tokens[i].text, &printed)) {
            return Fail(error, tokens[i].column,
                        name +
                            " takes a ROM as the program prints it, 16 hex digits, last byte "
                            "first, e.g. D6000000004711A2; '" +
                            tokens[i].text + "' is not");
        }
        // Reverses each ROM on its own and keeps the ROMs in written order. D6000000004711A2 is
        // stored as A2 11 47 00 00 00 00 D6.
        bytes->insert(bytes->end(), printed.rbegin(), printed.rend());
    }
    return true;
}

bool EncodeHex(const std::string& name, const std::vector<Token>& tokens, std::size_t first,
               std::vector<std::uint8_t>* bytes, ValueError* error) {
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // A two-digit word is tried first; since a failed try appends nothing, the token can still
        // be tested as a ROM.
        if (token.kind == TokenKind::Word && token.text.size() == 2 &&
            AppendHexRun(token.text, bytes)) {
            continue;
        }
        std::vector<std::uint8_t> printed;
        // Demands the prefix and exactly 16 digits, so `rom:` stands for 8 bytes here even for an
        // element given by its number.
        if (token.kind == TokenKind::Word && token.text.rfind("rom:", 0) == 0 &&
            token.text.size() == 4 + 16 && AppendHexRun(token.text.substr(4), &printed)) {
            bytes->insert(bytes->end(), printed.rbegin(), printed.rend());
            continue;
        }
        return Fail(error, token.column,
                    name + " takes hex bytes of two digits each, e.g. 0D 01, or " +
                        "rom:D6000000004711A2 for a ROM; '" + token.text + "' is neither");
    }
    return true;
}

void AppendHexByte(std::string& text, std::uint8_t byte) {
    char digits[3];
    // Two digits and the terminating zero fill the buffer. The leading zero matters, as the
    // readers refuse a one-digit byte.
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
    text += digits;
}

std::string BracketedText(const std::uint8_t* bytes, int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            text += ' ';
        }
        AppendHexByte(text, bytes[i]);
    }
    return text + "]";
}

std::string QuotedText(const std::uint8_t* bytes, int n) {
    std::string text = "\"";
    for (int i = 0; i < n; ++i) {
        const std::uint8_t c = bytes[i];
        // An unescaped quote would end the text early and a bare backslash would start an escape.
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else if (c >= 0xA0) {
            // A Latin-1 character, written as the UTF-8 the source is in.
            text += static_cast<char>(0xC0 | (c >> 6));
            // Splits the byte into its top two and lower six bits: E9 becomes C3 A9. Bytes below
            // 20 and from 7F to 9F take the \x form instead.
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += "\\x";
            AppendHexByte(text, c);
        }
    }
    return text + "\"";
}

std::string IntegerText(const std::uint8_t* bytes, int n, bool bigEndian) {
    std::uint64_t value = 0;
    for (int k = 0; k < n; ++k) {
        // `k` counts from the least significant byte, which stands last in a big-endian value.
        const std::uint8_t byte = bigEndian ? bytes[n - 1 - k] : bytes[k];
        value |= std::uint64_t{byte} << (8 * k);
    }
    std::string text = std::to_string(value);
    // States the width only where the number alone would be read back shorter: 01 00 little-endian
    // prints as 1 (2 bytes), FF as 255. The value prints unsigned, so bytes written as -1 come
    // back as 255 with the same bytes.
    if (FewestBytes(value, false) != n) {
        text += " (" + WidthText(n) + ")";
    }
    return text;
}

} // namespace

// On failure `bytes` may hold what was read before the fault, so it is meaningful only when true
// is returned.
bool EncodeValue(DescriptorCode code, const std::string& name, const std::vector<Token>& tokens,
                 std::size_t first, int valueColumn, std::vector<std::uint8_t>* bytes,
                 ValueError* error) {
    bytes->clear();
    const Form form = FormOf(code);
    bool read = false;
    // With no token to point at, the caller's `valueColumn` marks where the value was expected.
    if (first >= tokens.size()) {
        if (form == Form::Text) {
            return Fail(error, valueColumn, name + " needs a value: \"\" for an empty text");
        }
        return Fail(error, valueColumn, name + " needs a value: [] for an empty one");
    }
    // Tested before the form, so that brackets work for every type; the printer's fallback relies
    // on this.
    if (tokens[first].kind == TokenKind::LBracket) {
        read = EncodeBracketed(tokens, first, bytes, error);
    } else if (form == Form::Text) {
        read = EncodeText(name, tokens, first, bytes, error);
    } else if (form == Form::LittleEndian || form == Form::BigEndian) {
        read = EncodeInteger(name, form == Form::BigEndian, tokens, first, bytes, error);
    } else if (form == Form::Rom) {
        read = EncodeRoms(name, tokens, first, bytes, error);
    } else {
        read = EncodeHex(name, tokens, first, bytes, error);
    }
    // Checked once here for all forms, after reading, because joined texts and lists of bytes or
    // ROMs have no limit of their own.
    if (read && bytes->size() > kMostValueBytes) {
        return Fail(error, tokens[first].column,
                    "a value holds at most 255 bytes; this one has " +
                        std::to_string(bytes->size()));
    }
    return read;
}

std::string ValueSourceText(DescriptorCode code, const std::uint8_t* bytes, int n) {
    const Form form = FormOf(code);
    if (form == Form::Text) {
        return QuotedText(bytes, n);
    }
    // Text has returned by now, printing its empty value as a pair of quotes; the other forms
    // would print nothing at all, which EncodeValue refuses.
    if (n == 0) {
        return "[]";
    }
    switch (form) {
    case Form::LittleEndian:
    case Form::BigEndian:
        // More bytes than this would not fit the 64-bit number that IntegerText builds.
        if (n > kMostIntegerBytes) {
            return BracketedText(bytes, n);
        }
        return IntegerText(bytes, n, form == Form::BigEndian);
    case Form::Rom: {
        // Whole ROMs as the program prints them, each last byte first; other lengths as bytes.
        if (n % kRomBytes != 0) {
            return BracketedText(bytes, n);
        }
        std::string text;
        for (int rom = 0; rom < n; rom += kRomBytes) {
            if (rom > 0) {
                text += ' ';
            }
            for (int i = rom + kRomBytes - 1; i >= rom; --i) {
                AppendHexByte(text, bytes[i]);
            }
        }
        return text;
    }
    default: {
        std::string text;
        // A list of whole ROMs (InitState's ROM-switch list) reads best as the ROMs it names.
        const bool roms = code == InitState && n % 8 == 0;
        // Steps by whole ROMs or by single bytes; the length test above keeps the last ROM inside
        // the `n` bytes.
        for (int i = 0; i < n; i += roms ? 8 : 1) {
            if (i > 0) {
                text += ' ';
            }
            if (roms) {
                char printed[core::kRomTextSize];
                core::PrintRom(bytes + i, printed, sizeof printed);
                text += "rom:";
                text += printed;
            } else {
                AppendHexByte(text, bytes[i]);
            }
        }
        return text;
    }
    }
}

} // namespace tagsource
