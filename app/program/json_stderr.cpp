#include "app/program/json_stderr.h"

#include "app/program/log_line_json.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// A line longer than this is written in parts, each an object: a runaway message never holds
// memory.
constexpr std::size_t kLongestLine = 64 * 1024;

struct JsonLines {
    std::string pending; // the line begun, not yet ended
};

// The stream's state, for the whole run: stdio may flush the stream at any time until the end.
JsonLines* installed = nullptr;

void WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return; // stderr is gone: nowhere left to say so
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void WriteLine(std::string_view line) {
    if (line.empty()) {
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    WriteAll(LogLineJson(now, line));
}

// Called under the stream's lock, so lines from several threads never mix.
ssize_t WriteLines(void* cookie, const char* data, std::size_t size) {
    auto* lines = static_cast<JsonLines*>(cookie);
    lines->pending.append(data, size);
    std::size_t start = 0;
    for (std::size_t end; (end = lines->pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
        WriteLine(std::string_view(lines->pending).substr(start, end - start));
    }
    lines->pending.erase(0, start);
    if (lines->pending.size() > kLongestLine) {
        WriteLine(lines->pending);
        lines->pending.clear();
    }
    return static_cast<ssize_t>(size);
}

int CloseLines(void* cookie) {
    auto* lines = static_cast<JsonLines*>(cookie);
    WriteLine(lines->pending);
    delete lines;
    installed = nullptr;
    return 0;
}

} // namespace

bool SendStderrAsJsonLines() {
    if (installed != nullptr) {
        return true;
    }
    auto* lines = new JsonLines;
    FILE* stream = fopencookie(
        lines, "w", {.read = nullptr, .write = WriteLines, .seek = nullptr, .close = CloseLines});
    if (stream == nullptr) {
        delete lines;
        return false;
    }
    // Whole lines at a time; WriteLines keeps a line that came in pieces until it ends.
    setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    std::fflush(stderr);
    stderr = stream;
    installed = lines;
    return true;
}
