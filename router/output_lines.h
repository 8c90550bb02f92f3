// Splitting of a level-2 text into the lines the text areas receive.
#pragma once

// Longest line a text area is given; longer lines go out as pieces of this length.
inline constexpr int kOutputLineMax = 251;

// Called once per line, in order; `line` holds no line feed and is NUL-terminated.
using OutputLineSink = void (*)(const char* line, void* context);

// A line feed ends a line and is dropped, so two in a row give an empty line; characters after
// the last line feed form a final line, while a text ending in a line feed gives no extra empty
// line. Lines longer than kOutputLineMax are cut into pieces of that length, the last piece
// holding the rest. Every other byte is passed on as it is. Returns the number of lines emitted;
// a null or empty text gives none.
int SplitOutputLines(const char* text, OutputLineSink sink, void* context);
