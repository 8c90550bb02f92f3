// The one-line texts of a tag element, in the listing form ("{G: name}[", "{D: name(n)} value")
// or in the name form ("name: ", "name: value") that the handlers and reports print.
//
// Room test, common to all three: the whole line is built first; when its length is not less than
// `outSize` (the line and its NUL do not both fit), `out` gets the empty text and the result is
// 0; otherwise `out` holds the line and the result is its length.
#pragma once

#include <cstdint>

#include "core/descriptor_code.h"

// Three blanks per level; a level count of 0 or less gives none.
inline constexpr int kIndentPerLevel = 3;

// Beyond this many characters (value bytes plus the line so far) a hex value reads "TOO LONG".
inline constexpr int kHexValueLimit = 4000;

// `value` is a length-prefixed value (a length byte n, then n bytes) and may be null. A null
// value or one of length 0 gives no line (result 0). `nameForm` non-zero selects the name form.
int FormatDataElement(DescriptorCode code, const std::uint8_t* value, int depth, int nameForm,
                      char* out, int outSize);

int FormatGroupStart(DescriptorCode code, int depth, int nameForm, char* out, int outSize);

// The closing "]" of a group, indented by `count` levels.
int FormatGroupEnd(int count, char* out, int outSize);
