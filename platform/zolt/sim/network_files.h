// The files a network file names (tag images for memory devices): read from disk relative to
// the network file, or, for the built-in demo network, from the copies compiled into the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// Largest file a memory device holds.
inline constexpr std::size_t kMaxFileBytes = 65536;

struct FileSource {
    std::string baseDirectory; // relative names start here (disk)
    bool builtInDemo = false;  // names are looked up among the compiled-in demo files
};

// Reads the file `name` from `source` into `out`; false with the reason in `reason`.
bool ReadSourceFile(const FileSource& source, const std::string& name,
                    std::vector<std::uint8_t>* out, std::string* reason);

// Reads a whole regular file of at most `limit` bytes; false with the reason (the system's error
// text, that it is not a regular file, or that it is too large). Anything but a regular file
// (a FIFO, a device, a folder) is refused without a read.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>* out,
                   std::string* reason);

// The folder part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path);

} // namespace zolt
