// The full text listing of a tag: a size line, a hex image of every byte, and an indented tree
// of its elements.
#pragma once

#include "tag/tag_record.h"

// The buffer the tag table lists a new tag into.
inline constexpr int kTagListingTextSize = 14096;

// Lists `tag` into `text` (`textSize` characters, NUL included; the text is always terminated).
// Result 1 when the tag was listed; 0 when it does not begin with C2 CF (the text is then
// "Data is not parse-able\n"), when a line does not fit (the text holds every complete line
// before it), or when a data element has length 0. Leaves `position` and `depth` where it stopped.
// A buffer too small even for the size line and the hex image (3160 characters hold those of any
// tag) gives 0 with the text cut short.
int ListTag(TagRecord& tag, char* text, int textSize);
