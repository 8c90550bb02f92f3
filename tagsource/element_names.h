// Element names in tag sources: the name table's names that are single words, and #XXXX for any
// code. A name that two codes share, or one with blanks, is written as its code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/descriptor_code.h"

namespace tagsource {

enum class NameLookup { Found, Unknown, Ambiguous };

struct NamedCode {
    NameLookup lookup = NameLookup::Unknown;
    DescriptorCode code = 0;
    std::string hint; // a name that differs only in case, or the codes of an ambiguous name
};

// A word of the source: "#" and four hex digits, or a name of the table.
NamedCode CodeForName(std::string_view word);

// The word the printer writes for `code`: its name when the name lookup gives a name that reads
// back as this code, else "#XXXX".
std::string NameForCode(DescriptorCode code);

} // namespace tagsource
