#include "platform/zolt/sim/network_files.h"

#include "platform/zolt/sim/demo_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zolt {

bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>* out,
                   std::string* reason) {
    // Opened without waiting and checked before the first read: a FIFO would block the read
    // forever, a device may never end, and a folder has no bytes of its own.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(file, &status) != 0) {
        *reason = std::strerror(errno);
        close(file);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = "not a regular file";
        close(file);
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *reason = std::strerror(errno);
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (data.size() + static_cast<std::size_t>(got) > limit) {
            *reason = "larger than " + std::to_string(limit) + " bytes";
            ok = false;
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    close(file);
    if (ok) {
        *out = std::move(data);
    }
    return ok;
}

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
    const std::string path =
        (!name.empty() && name[0] == '/') ? name : source.baseDirectory + "/" + name;
    return ReadWholeFile(path, kMaxFileBytes, out, reason);
}

} // namespace zolt
