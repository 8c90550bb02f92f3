#include "tag_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "tag/tag_image.h"

namespace {

// Why the tag table would refuse these bytes.
const char* RefusalReason(const std::uint8_t* bytes, int length) {
    if (length < 2) {
        return "shorter than 2 bytes";
    }
    if (bytes[0] == 0) {
        return "first byte is 0";
    }
    if (bytes[1] == 0) {
        return "second byte is 0";
    }
    return "refused";
}

} // namespace

int LoadTagFile(const std::string& path, TagRecord& tag) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        PrintError((path + ": cannot open: " + std::strerror(errno)).c_str());
        return kExitUsage;
    }
    std::uint8_t bytes[kTagImageCapacity] = {};
    const std::size_t length = std::fread(bytes, 1, sizeof bytes, file);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        PrintError((path + ": cannot read: " + std::strerror(readError)).c_str());
        return kExitUsage;
    }

    const int kept = TrimTagImage(bytes, static_cast<int>(length));
    if (kept == 0) {
        PrintError((path + ": not a tag image: " + RefusalReason(bytes, static_cast<int>(length)))
                       .c_str());
        return kExitNo;
    }
    SetTagImage(tag, bytes, kept);
    return kExitOk;
}
