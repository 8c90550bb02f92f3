// tressel-tag build SOURCE [-o FILE]: compiles a tag source into a tag image.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "core/input_file.h"
#include "tagsource/tag_compiler.h"

namespace {

// A source larger than this is no tag source: a tag holds at most 1024 bytes.
constexpr std::size_t kMostSourceBytes = 4 * 1024 * 1024;

// Replaces the extension of the file name, or appends .tagd when there is none. The last dot
// counts only if it lies beyond the first character after the last slash: tags/boiler.src gives
// tags/boiler.tagd, while v1.2/boiler gives v1.2/boiler.tagd and tags/.boiler gives
// tags/.boiler.tagd.
std::string DefaultOutput(const std::string& source) {
    const std::size_t slash = source.find_last_of('/');
    const std::size_t dot = source.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
        return source.substr(0, dot) + ".tagd";
    }
    return source + ".tagd";
}

bool ReadSource(const std::string& path, std::string* text) {
    const InputFile file = ReadInputFile(path, kMostSourceBytes);
    if (!file.Ok()) {
        PrintError((path + ": cannot read the tag source: " + file.reason).c_str());
        return false;
    }
    *text = file.bytes;
    return true;
}

bool WriteImage(const std::string& path, const std::vector<std::uint8_t>& image) {
    if (path == "-") {
        // The flush brings out errors that buffering would hide until after the status has been
        // decided.
        return std::fwrite(image.data(), 1, image.size(), stdout) == image.size() &&
               std::fflush(stdout) == 0;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        PrintError((path + ": cannot create: " + std::strerror(errno)).c_str());
        return false;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose stands first in the condition so that the file is closed even after a short write. It
    // also writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) {
        PrintError((path + ": cannot write").c_str());
        return false;
    }
    return true;
}

} // namespace

int BuildCommand(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::printf(
            "Usage: tressel-tag build SOURCE [-o FILE]\n"
            "\n"
            "Compiles the tag source SOURCE (docs/tag-source.md) into a tag image, written\n"
            "to FILE (- for stdout), by default SOURCE with its extension replaced by\n"
            ".tagd. Errors and warnings go to stderr as FILE:LINE:COLUMN: message; a\n"
            "source with errors writes nothing.\n"
            "\n"
            "Exit status: 0 built (perhaps with warnings), 1 errors in the source,\n"
            "2 bad usage, unreadable source or unwritable output.\n");
        return kExitOk;
    }
    std::string source;
    std::string output;
    for (int i = 0; i < argc; ++i) {
        // A second -o, or one without a value, falls through to the usage error. The value is
        // taken as it is, so "-" can name stdout, whereas a SOURCE may not start with a dash.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && output.empty()) {
            output = argv[++i];
        } else if (argv[i][0] != '-' && source.empty()) {
            source = argv[i];
        } else {
            PrintError("build: expects SOURCE [-o FILE] (try 'tressel-tag build --help')");
            return kExitUsage;
        }
    }
    if (source.empty()) {
        PrintError("build: expects SOURCE [-o FILE] (try 'tressel-tag build --help')");
        return kExitUsage;
    }
    if (output.empty()) {
        output = DefaultOutput(source);
    }
    std::string text;
    if (!ReadSource(source, &text)) {
        return kExitUsage;
    }
    const tagsource::CompiledTag tag = tagsource::CompileTagSource(text);
    // Printed before the result is looked at, so warnings appear for a successful build too.
    for (const tagsource::Diagnostic& diagnostic : tag.diagnostics) {
        std::fprintf(stderr, "%s\n", tagsource::DiagnosticText(source, diagnostic).c_str());
    }
    // The output is opened only after this point, so a source with errors leaves an existing image
    // untouched.
    if (!tag.ok) {
        return kExitNo;
    }
    return WriteImage(output, tag.image) ? kExitOk : kExitUsage;
}
