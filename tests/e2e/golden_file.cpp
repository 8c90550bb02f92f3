/*
 * Compares a run's text with its golden line by line and writes a short report of the first place
 * they part. Both texts are split into lines and compared by index, without realigning, so after
 * an inserted line the following ones usually show as changed too. The file helpers work in binary
 * mode, which keeps line feeds as they are.
 */
#include "tests/e2e/golden_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Lines shown from the first difference on; enough to see a changed, missing or extra line.
constexpr std::size_t kShownLines = 6;

// A line feed at the end opens no further line: "a\nb\n" and "a\nb" both give two lines.
// DescribeDifference has to tell those two apart itself.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// `number` counts from 1 and may lie past the end, where a placeholder stands for the line the
// shorter text lacks.
void AppendLine(std::ostringstream& out, const char* mark, std::size_t number,
                const std::vector<std::string>& lines) {
    out << mark << ' ' << number << ": ";
    if (number <= lines.size()) {
        out << lines[number - 1];
    } else {
        out << "(no line: the text ended)";
    }
    out << '\n';
}

} // namespace

bool UpdatingGoldens() {
    // Only the exact value "1" switches rewriting on; unset, empty or "0" all leave the goldens
    // compared.
    const char* value = std::getenv("TRESSEL_UPDATE_GOLDENS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string DescribeDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) {
        return "";
    }
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    std::size_t first = 0; // index of the first line that differs
    while (first < want.size() && first < got.size() && want[first] == got[first]) {
        ++first;
    }
    std::ostringstream out;
    // The texts differ but their lines do not, which leaves only the final line feed.
    if (first == want.size() && first == got.size()) {
        out << "the lines are equal; only the line feed at the end differs (expected "
            << (expected.empty() || expected.back() == '\n' ? "one" : "none") << ")\n";
        return out.str();
    }
    out << "first difference at line " << first + 1 << " (expected " << want.size()
        << " lines, got " << got.size() << "):\n";
    // `first` is an index, so taken as a number from 1 it names the equal line just before the
    // difference.
    if (first > 0) {
        AppendLine(out, " ", first, want);
    }
    const std::size_t last = std::min(first + kShownLines, std::max(want.size(), got.size()));
    for (std::size_t i = first; i < last; ++i) {
        const bool same = i < want.size() && i < got.size() && want[i] == got[i];
        if (same) {
            AppendLine(out, " ", i + 1, want);
        } else {
            AppendLine(out, "-", i + 1, want);
            AppendLine(out, "+", i + 1, got);
        }
    }
    return out.str();
}

bool ReadTextFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream whole;
    // An empty file sets a fail bit on `whole`, not on the result: it reads as empty text and
    // counts as success.
    whole << in.rdbuf();
    *text = whole.str();
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered bytes may fail only when they are written out, so the flush comes before the state
    // is judged.
    return static_cast<bool>(out.flush());
}
