#include "app/program/local_tag_files.h"

#include "app/program/local_tag_folder.h"
#include "app/program/tag_table.h"
#include "router/output_router.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Opens a local tag file for reading when it is a regular file. A FIFO would block the first
// read forever and a device might never end, so the file is opened without waiting and looked
// at before anything is read; anything else is passed over with the reason on stderr. Null
// when it is not there, cannot be opened or is passed over.
std::FILE* OpenRegularFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "tressel-sensor: %s is not a regular file; it is passed over.\n",
                     path.c_str());
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
    }
    return file;
}

} // namespace

int GetLocalTag(TagTable& table) {
    int added = 0;
    for (int i = 0; i < kLocalTagFileCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TAGD.%d", i);
        std::FILE* file = OpenRegularFile(LocalTagPath(name));
        if (file == nullptr) {
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "File '%s' opened to read.\n", name);
        OutputRouter(kTextLevel, line);

        std::uint8_t image[kLocalTagFileMaxBytes];
        // A file that reads nothing is refused by AddTag.
        const std::size_t read = std::fread(image, 1, sizeof image, file);
        std::fclose(file);
        std::snprintf(line, sizeof line, "File '%s' closed.\n", name);
        OutputRouter(kTextLevel, line);

        if (table.AddTag(image, static_cast<std::int32_t>(read)) == 1) {
            added = 1;
        }
    }
    if (added != 0) {
        OutputRouter(kTextLevel, "At least one valid local TAG file found.\n");
    }
    return added;
}
