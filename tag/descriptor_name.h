// Turns any element code into a printable name text.
#pragma once

#include "core/descriptor_code.h"

// Room for the longest text the table can give (117 characters) and its NUL.
inline constexpr int kDescriptorNameTextSize = 118;

// Writes the NUL-terminated name text of `code` into `text` (never more than `textSize`
// characters, NUL included; a smaller buffer gets the text cut short).
// Result 1 when the code has a row of its own. Otherwise 0, and the text is the fallback
// "no lookup #XXXX" followed by ", name" for each of the value-type, word-class and
// application-area masks that finds a row.
int LookupDescriptorName(DescriptorCode code, char* text, int textSize);
