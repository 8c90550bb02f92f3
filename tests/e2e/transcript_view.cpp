/*
 * Copies a transcript line by line, leaving out those that begin with a window name followed by
 * the field 0.
 */
#include "tests/e2e/transcript_view.h"

namespace {

// "main 0 ..." or "tagN 0 ...": a status bar text.
bool IsStatusLine(const std::string& line) {
    std::size_t at = 0;
    if (line.rfind("main", 0) == 0) {
        at = 4;
    } else if (line.rfind("tag", 0) == 0) {
        at = 3;
        const std::size_t digits = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
            ++at;
        }
        // A "tag" with no digits names no window, so "tag 0 x" stays in the view.
        if (at == digits) {
            return false;
        }
    } else {
        return false;
    }
    // Both spaces count: "tag12 0 x" is dropped and "tag12 01" kept. A line that ends early
    // compares unequal.
    return line.compare(at, 3, " 0 ") == 0;
}

} // namespace

std::string WindowTextView(const std::string& transcript) {
    std::string view;
    std::size_t start = 0;
    while (start < transcript.size()) {
        std::size_t end = transcript.find('\n', start);
        if (end == std::string::npos) {
            end = transcript.size();
        }
        const std::string line = transcript.substr(start, end - start);
        if (!IsStatusLine(line)) {
            view += line;
            view += '\n';
        }
        // After a last line without a newline this passes the size and ends the loop.
        start = end + 1;
    }
    return view;
}
