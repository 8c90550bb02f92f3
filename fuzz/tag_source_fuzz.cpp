// Compiles arbitrary text as a tag source: no crash, no read out of bounds, and whatever builds
// without errors prints back as a source that builds into the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tagsource/tag_compiler.h"
#include "tagsource/tag_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tagsource::CompiledTag built = tagsource::CompileTagSource(text);
    if (!built.ok) {
        return 0;
    }
    const tagsource::PrintedSource printed =
        tagsource::PrintTagSource(built.image.data(), static_cast<int>(built.image.size()));
    if (!printed.ok) {
        std::abort();
    }
    const tagsource::CompiledTag again = tagsource::CompileTagSource(printed.text);
    if (!again.ok || again.image != built.image) {
        std::abort();
    }
    return 0;
}
