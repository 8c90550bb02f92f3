#include "tag_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "core/input_file.h"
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
    // A tag image holds at most kTagImageCapacity bytes; a longer file gives its first ones, as
    // the program reads a local tag file.
    const InputFile file = ReadInputFile(path, kTagImageCapacity, OverLimit::KeepFirst);
    if (!file.Ok()) {
        PrintError((path + ": cannot read: " + file.reason).c_str());
        return kExitUsage;
    }
    std::uint8_t bytes[kTagImageCapacity] = {};
    const std::size_t length = file.bytes.size();
    std::memcpy(bytes, file.bytes.data(), length);

    const int kept = TrimTagImage(bytes, static_cast<int>(length));
    if (kept == 0) {
        PrintError((path + ": not a tag image: " + RefusalReason(bytes, static_cast<int>(length)))
                       .c_str());
        return kExitNo;
    }
    SetTagImage(tag, bytes, kept);
    return kExitOk;
}
