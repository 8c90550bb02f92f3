#include "tagsource/element_names.h"
#include "core/hex_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

std::string CodeText(DescriptorCode code) {
    char text[8];
    std::snprintf(text, sizeof text, "#%04X", static_cast<unsigned>(code));
    return text;
}

// Every name with the rows that carry it, in table order: a name is found by its hash instead of
// a scan of the whole table (a source names an element on nearly every line, and the printer
// looks each name up again to see that it reads back).
const std::unordered_map<std::string_view, std::vector<int>>& RowsByName() {
    static const std::unordered_map<std::string_view, std::vector<int>> rows = [] {
        std::unordered_map<std::string_view, std::vector<int>> byName;
        for (int i = 0; i < kDescriptorNameRows; ++i) {
            byName[DescriptorNameTable[i].name].push_back(i);
        }
        return byName;
    }();
    return rows;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// The same for names lowered, for the hint to a name written in the wrong case: the first row
// of each lowered name.
const std::vector<std::pair<std::string, int>>& RowsByLoweredName() {
    static const std::vector<std::pair<std::string, int>> rows = [] {
        std::vector<std::pair<std::string, int>> sorted;
        sorted.reserve(kDescriptorNameRows);
        for (int i = 0; i < kDescriptorNameRows; ++i) {
            sorted.emplace_back(Lowered(DescriptorNameTable[i].name), i);
        }
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return rows;
}

} // namespace

NamedCode CodeForName(std::string_view word) {
    NamedCode result;
    if (!word.empty() && word[0] == '#') {
        if (word.size() != 5) {
            return result;
        }
        unsigned value = 0;
        for (std::size_t i = 1; i < 5; ++i) {
            const int digit = core::HexDigitValue(word[i]);
            if (digit < 0) {
                return result;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        result.lookup = NameLookup::Found;
        result.code = static_cast<DescriptorCode>(value);
        return result;
    }
    const auto& rows = RowsByName();
    if (const auto named = rows.find(word); named != rows.end()) {
        // The first row's code, unless a later row of the name has another.
        result.lookup = NameLookup::Found;
        result.code = DescriptorNameTable[named->second.front()].code;
        for (const int row : named->second) {
            const DescriptorCode code = DescriptorNameTable[row].code;
            if (code != result.code) {
                result.lookup = NameLookup::Ambiguous;
                result.hint = CodeText(result.code) + " or " + CodeText(code);
                return result;
            }
        }
        return result;
    }
    // Not a name: the first that differs only in case, if any, is the hint.
    const auto& lowered = RowsByLoweredName();
    const std::pair<std::string, int> key(Lowered(word), -1);
    const auto same = std::lower_bound(lowered.begin(), lowered.end(), key);
    if (same != lowered.end() && same->first == key.first) {
        result.hint = DescriptorNameTable[same->second].name;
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
