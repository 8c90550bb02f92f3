// The indentation every handler and report line starts with: three blanks per depth level.
#pragma once

inline constexpr int kIndentBlanks = 3;

// Appends three blanks per `depth` level at `text` and ends them with a NUL, never writing more
// than `textSize` characters (NUL included). Result: the blanks written, 3 × depth; 0 when the
// depth is 0 or less (then only the NUL is written). A buffer too small for all of them gets as
// many as fit.
int AppendIndent(char* text, int textSize, int depth);
