// tag_source_compiler SOURCE OUTPUT: the build's own step that turns a tag source into its tag
// image (the demo's tag); people use 'tressel-tag build'.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tagsource/tag_compiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tag_source_compiler SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const tagsource::CompiledTag tag = tagsource::CompileTagSource(text);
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
