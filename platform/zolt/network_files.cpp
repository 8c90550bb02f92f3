/*
 * Loads a file's bytes either from the built-in demo set or from disk. ReadSourceFile chooses by
 * its source and leaves disk reads to ReadWholeFile, which enforces a size limit. Failures come
 * back as false with a reason text.
 */
#include "platform/zolt/network_files.h"

#include "platform/zolt/demo_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zolt {

bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>* out,
                   std::string* reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[4096];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        // Checked before appending, so `data` never outgrows the limit; a file of exactly `limit`
        // bytes passes.
        if (data.size() + got > limit) {
            *reason = "larger than " + std::to_string(limit) + " bytes";
            ok = false;
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
        // A short read means end or error, which ferror tells apart. A 4096-byte file needs a
        // second read, of 0 bytes.
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                *reason = std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    // On failure `out` keeps its former content.
    if (ok) {
        *out = std::move(data);
    }
    return ok;
}

// "a/b" gives "a", "/a" gives "/" and "a" gives ".".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadSourceFile(const FileSource& source, const std::string& name,
                    std::vector<std::uint8_t>* out, std::string* reason) {
    if (source.builtInDemo) {
        const DemoFile* file = FindDemoFile(name);
        if (file == nullptr) {
            *reason = "not among the demo network's files";
            return false;
        }
        out->assign(file->data, file->data + file->size);
        return true;
    }
    // An absolute name ignores the base directory.
    const std::string path =
        (!name.empty() && name[0] == '/') ? name : source.baseDirectory + "/" + name;
    return ReadWholeFile(path, kMaxFileBytes, out, reason);
}

} // namespace zolt
