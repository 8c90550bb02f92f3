/*
 * Translates between the words of a tag source and descriptor codes, in both directions.
 * CodeForName scans the name table, and NameForCode passes its own candidate name back through
 * CodeForName, so a name is written only if it reads back as the same code. A code without such a
 * name takes the # form with four hex digits. No state is kept between calls.
 */
#include "tagsource/element_names.h"

#include <cctype>
#include <cstdio>

#include "tag/descriptor_name.h"
#include "tag/descriptor_name_table.h"

namespace tagsource {

namespace {

bool IsWordName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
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

std::string CodeText(DescriptorCode code) {
    char text[8];
    std::snprintf(text, sizeof text, "#%04X", static_cast<unsigned>(code));
    return text;
}

} // namespace

// The result starts as Unknown, so a malformed # word returns early with no hint. Table names must
// match in exact case; the first one that differs only in case is kept as the hint.
NamedCode CodeForName(std::string_view word) {
    NamedCode result;
    if (!word.empty() && word[0] == '#') {
        if (word.size() != 5) {
            return result;
        }
        unsigned value = 0;
        for (std::size_t i = 1; i < 5; ++i) {
            const int digit = HexDigit(word[i]);
            if (digit < 0) {
                return result;
            }
            // For #2B80 the value grows digit by digit: 2, 2B, 2B8, 2B80.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        result.lookup = NameLookup::Found;
        result.code = static_cast<DescriptorCode>(value);
        return result;
    }
    for (int i = 0; i < kDescriptorNameRows; ++i) {
        const DescriptorNameRow& row = DescriptorNameTable[i];
        if (word == row.name) {
            // The scan goes on after a match to find a second row with the same name. A repeat
            // with the same code changes nothing; a different code makes the name ambiguous.
            if (result.lookup == NameLookup::Found && result.code != row.code) {
                result.lookup = NameLookup::Ambiguous;
                result.hint = CodeText(result.code) + " or " + CodeText(row.code);
                return result;
            }
            result.lookup = NameLookup::Found;
            result.code = row.code;
        } else if (result.hint.empty() && SameIgnoringCase(word, row.name)) {
            result.hint = row.name;
        }
    }
    // A near match may have been noted before the exact one, so its hint is dropped here.
    if (result.lookup == NameLookup::Found) {
        result.hint.clear();
    }
    return result;
}

std::string NameForCode(DescriptorCode code) {
    char name[kDescriptorNameTextSize];
    // A name with blanks would be split into several tokens by the lexer, so it is refused before
    // the read-back test.
    if (LookupDescriptorName(code, name, sizeof name) == 1 && IsWordName(name)) {
        const NamedCode back = CodeForName(name);
        if (back.lookup == NameLookup::Found && back.code == code) {
            return name;
        }
    }
    return CodeText(code);
}

} // namespace tagsource
