/*
 * Turns a file name into bytes, or into a reason that can go into a message. ReadSourceFile picks
 * between the compiled-in demo files and the disk, and the disk path ends in ReadWholeFile. On
 * failure the output bytes are left as they were.
 */
#include "platform/zolt/sim/network_files.h"

#include "platform/zolt/sim/demo_files.h"

#include "core/input_file.h"

#include <cerrno>
#include <cstring>

namespace zolt {

bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>* out,
                   std::string* reason) {
    const InputFile file = ReadInputFile(path, limit);
    // The size limit is enforced inside ReadInputFile; this switch only words the outcome. For
    // Unreadable alone, the text that came with the result is passed on.
    switch (file.problem) {
    case InputProblem::None:
        out->assign(file.bytes.begin(), file.bytes.end());
        return true;
    case InputProblem::Folder:
    case InputProblem::NotRegular:
        *reason = "not a regular file";
        return false;
    case InputProblem::TooLarge:
        *reason = "larger than " + std::to_string(limit) + " bytes";
        return false;
    case InputProblem::Missing:
        *reason = std::strerror(ENOENT);
        return false;
    case InputProblem::Unreadable:
        break;
    }
    *reason = file.reason;
    return false;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at the front is the root folder itself: "/net.toml" gives "/", while "nets/a.toml"
    // gives "nets".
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
    // An absolute name ignores the base folder. With base "nets", "tags/a.bin" becomes
    // "nets/tags/a.bin".
    const std::string path =
        (!name.empty() && name[0] == '/') ? name : source.baseDirectory + "/" + name;
    return ReadWholeFile(path, kMaxFileBytes, out, reason);
}

} // namespace zolt
