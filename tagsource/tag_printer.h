// Prints a tag image as a tag source that compiles back into the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace tagsource {

struct PrintedSource {
    bool ok = false;
    std::string text;   // the source, when ok
    std::string reason; // why not, when not ok: what is wrong and at which byte
};

// Every image whose ParseData group closes prints (bytes after it become a trailing line); an
// image that does not begin with C2 CF, cuts an element off or leaves a group open does not.
PrintedSource PrintTagSource(const std::uint8_t* image, int size);

} // namespace tagsource
