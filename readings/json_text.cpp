/*
 * Builds JSON text by appending to a caller's string, leaving what is already there.
 * AppendJsonString copies plain runs and valid UTF-8 sequences as they are and escapes or replaces
 * the rest, so what it adds is valid UTF-8 whatever bytes come in. AppendJsonNumber writes digits
 * that do not depend on the locale.
 */
#include "readings/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at `text[at]`, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t low = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only start overlong forms of ASCII, and F5 and above would pass U+10FFFF, so
    // none of them counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, low = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, low = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, low = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // Well-placed bits can still carry a bad value: E0 80 80 decodes to 0, below the 0x800 that
    // needs three bytes, and ED A0 80 to the surrogate D800.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// A byte that stands for itself in a JSON string as we write them.
bool IsPlainAscii(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

} // namespace

void AppendJsonString(std::string* out, std::string_view text) {
    out->push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        // Runs of plain ASCII go in at once: most text is nothing else.
        std::size_t plain = i;
        while (plain < text.size() && IsPlainAscii(static_cast<unsigned char>(text[plain]))) {
            ++plain;
        }
        if (plain > i) {
            out->append(text.substr(i, plain - i));
            i = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                // Only one byte is given up, so what follows is looked at afresh: E2 82 41 becomes
                // U+FFFD twice and then "A".
                out->append("\xEF\xBF\xBD");
                ++i;
            } else {
                out->append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out->append("\\\"");
            break;
        case '\\':
            out->append("\\\\");
            break;
        case '\n':
            out->append("\\n");
            break;
        case '\r':
            out->append("\\r");
            break;
        case '\t':
            out->append("\\t");
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out->append(escaped);
            } else {
                out->push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out->push_back('"');
}

void AppendJsonNumber(std::string* out, double value) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(value)) {
        out->append("null");
        return;
    }
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough;
    // to_chars writes no terminator, hence the append up to result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out->append(text, result.ptr);
}
