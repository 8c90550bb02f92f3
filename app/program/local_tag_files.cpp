#include "app/program/local_tag_files.h"

#include "app/program/local_tag_folder.h"
#include "app/program/tag_table.h"
#include "core/input_file.h"
#include "router/output_router.h"

#include <cstdint>
#include <cstdio>
#include <string>

int GetLocalTag(TagTable& table) {
    int added = 0;
    for (int i = 0; i < kLocalTagFileCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TAGD.%d", i);
        const std::string path = LocalTagPath(name);
        // The first kLocalTagFileMaxBytes of a file of any size; a FIFO or a device is passed
        // over with its reason, and so is one that is there but cannot be read (a link that
        // loops, no permission); a file that is not there is passed over in silence.
        const InputFile file = ReadInputFile(path, kLocalTagFileMaxBytes, OverLimit::KeepFirst);
        if (file.problem == InputProblem::Folder || file.problem == InputProblem::NotRegular) {
            std::fprintf(stderr, "tressel-sensor: %s is not a regular file; it is passed over.\n",
                         path.c_str());
            continue;
        }
        if (file.problem == InputProblem::Unreadable) {
            std::fprintf(stderr, "tressel-sensor: %s cannot be read (%s); it is passed over.\n",
                         path.c_str(), file.reason.c_str());
            continue;
        }
        if (!file.Ok()) {
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "File '%s' opened to read.\n", name);
        OutputRouter(kTextLevel, line);
        std::snprintf(line, sizeof line, "File '%s' closed.\n", name);
        OutputRouter(kTextLevel, line);

        // A file that reads nothing is refused by AddTag.
        const auto* image = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
        if (table.AddTag(image, static_cast<std::int32_t>(file.bytes.size())) == 1) {
            added = 1;
        }
    }
    if (added != 0) {
        OutputRouter(kTextLevel, "At least one valid local TAG file found.\n");
    }
    return added;
}
