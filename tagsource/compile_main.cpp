// tag_source_compiler SOURCE OUTPUT: the build's own step that turns a tag source into its tag
// image (the demo's tag); people use 'tressel-tag build'.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/input_file.h"
#include "tagsource/tag_compiler.h"

namespace {
// As tressel-tag build: a tag holds at most 1024 bytes, its source a few kilobytes.
constexpr std::size_t kMostSourceBytes = 4 * 1024 * 1024;
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tag_source_compiler SOURCE OUTPUT\n");
        return 2;
    }
    const InputFile source = ReadInputFile(argv[1], kMostSourceBytes);
    if (!source.Ok()) {
        std::fprintf(stderr, "%s: cannot read the tag source: %s\n", argv[1],
                     source.reason.c_str());
        return 2;
    }
    const tagsource::CompiledTag tag = tagsource::CompileTagSource(source.bytes);
    for (const tagsource::Diagnostic& diagnostic : tag.diagnostics) {
        std::fprintf(stderr, "%s\n", tagsource::DiagnosticText(argv[1], diagnostic).c_str());
    }
    if (!tag.ok) {
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(tag.image.data()),
              static_cast<std::streamsize>(tag.image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 2;
    }
    return 0;
}
