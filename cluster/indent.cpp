/*
 * Writes the indentation for a depth, cut to the buffer, and returns its length so that a caller
 * can continue at the NUL.
 */
#include "cluster/indent.h"

int AppendIndent(char* text, int textSize, int depth) {
    if (text == nullptr || textSize <= 0) {
        return 0;
    }
    // Widened before multiplying, so that a huge depth cannot overflow int.
    long long wanted = depth > 0 ? static_cast<long long>(depth) * kIndentBlanks : 0;
    const long long room = textSize - 1;
    if (wanted > room) {
        wanted = room;
    }
    const int written = static_cast<int>(wanted);
    for (int i = 0; i < written; ++i) {
        text[i] = ' ';
    }
    text[written] = '\0';
    return written;
}
