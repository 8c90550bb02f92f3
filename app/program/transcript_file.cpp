#include "app/program/transcript_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::FILE* transcript = nullptr;
std::string transcriptPath; // for the message when a write fails

void WriteTarget(int target) {
    if (target < 0) {
        std::fputs("main", transcript);
    } else {
        std::fprintf(transcript, "tag%d", target);
    }
}

// Each line reaches the file before the next output call, so a run that is killed keeps
// everything up to its last line. A line that cannot be written (a full disk, /dev/full) is
// said once on stderr and the transcript ends there: a transcript with holes in it would
// mislead whoever reads it.
void EndLine() {
    std::fputc('\n', transcript);
    if (std::fflush(transcript) != 0 || std::ferror(transcript)) {
        const int problem = errno;
        std::fprintf(stderr, "tressel-sensor: cannot write the transcript %s: %s\n",
                     transcriptPath.c_str(), std::strerror(problem));
        CloseTranscript();
    }
}

} // namespace

int OpenTranscript(const char* path) {
    CloseTranscript();
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    transcript = std::fopen(path, "wb");
    if (transcript == nullptr) {
        std::fprintf(stderr, "tressel-sensor: cannot write the transcript %s: %s\n", path,
                     std::strerror(errno));
        return 0;
    }
    transcriptPath = path;
    return 1;
}

void CloseTranscript() {
    if (transcript != nullptr) {
        std::fclose(transcript);
        transcript = nullptr;
    }
}

bool TranscriptOpen() {
    return transcript != nullptr;
}

void TranscriptText(int target, const char* line) {
    if (transcript == nullptr || line == nullptr) {
        return;
    }
    WriteTarget(target);
    std::fputs(" 2 ", transcript);
    std::fputs(line, transcript);
    EndLine();
}

void TranscriptStatus(int target, const char* text) {
    if (transcript == nullptr || text == nullptr) {
        return;
    }
    WriteTarget(target);
    std::fputs(" 0 ", transcript);
    // One transcript line per status text, however many lines it holds.
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            std::fputs("\\n", transcript);
        } else if (*p == '\\') {
            std::fputs("\\\\", transcript);
        } else {
            std::fputc(*p, transcript);
        }
    }
    EndLine();
}

void TranscriptEndPass(int tag) {
    if (transcript == nullptr) {
        return;
    }
    std::fprintf(transcript, "endpass tag%d", tag);
    EndLine();
}

void TranscriptBox(const char* caption, const char* text) {
    if (transcript == nullptr) {
        return;
    }
    std::fprintf(transcript, "box %s: %s", caption != nullptr ? caption : "",
                 text != nullptr ? text : "");
    EndLine();
}
