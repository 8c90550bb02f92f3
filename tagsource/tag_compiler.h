// Compiles a tag source into a tag image (docs/tag-source.md describes the format).
//
//   ParseData {                      // every tag is one ParseData group
//       ClusterNum 44 45 4D 4F 01    // a data element: its name, then its value
//       TsCluster {                  // a group opens with { at the end of its line ...
//       }                            // ... and closes with } on a line of its own
//   }
//   trailing 12 34                   // bytes after the tag that no walk reads (rare)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tagsource {

struct Diagnostic {
    int line = 0;   // 1-based
    int column = 0; // 1-based
    bool warning = false;
    std::string message;
};

struct CompiledTag {
    bool ok = false; // no errors; `image` is the tag
    std::vector<std::uint8_t> image;
    std::vector<Diagnostic> diagnostics; // errors and warnings in source order
};

CompiledTag CompileTagSource(std::string_view source);

// "file:line:column: error: message" (or "warning:").
std::string DiagnosticText(const std::string& file, const Diagnostic& diagnostic);

} // namespace tagsource
