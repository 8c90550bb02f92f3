/*
 * Feeds numbered tag files from the local tag folder into the tag table and reports each open and
 * close to the output router.
 */
#include "app/local_tag_files.h"

#include "app/local_tag_folder.h"
#include "app/tag_table.h"
#include "router/output_router.h"

#include <cstdint>
#include <cstdio>

int GetLocalTag(TagTable& table) {
    int added = 0;
    for (int i = 0; i < kLocalTagFileCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TAGD.%d", i);
        std::FILE* file = std::fopen(LocalTagPath(name).c_str(), "rb");
        // Gaps in the numbering are normal: a file that won't open is skipped without a message
        // and the next number is tried.
        if (file == nullptr) {
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "File '%s' opened to read.\n", name);
        OutputRouter(kTextLevel, line);

        std::uint8_t image[kLocalTagFileMaxBytes];
        // A directory or an unreadable file opens but reads nothing; AddTag refuses that.
        const std::size_t read = std::fread(image, 1, sizeof image, file);
        std::fclose(file);
        std::snprintf(line, sizeof line, "File '%s' closed.\n", name);
        OutputRouter(kTextLevel, line);

        // One accepted file is enough for a result of 1; later refusals don't take it back.
        if (table.AddTag(image, static_cast<std::int32_t>(read)) == 1) {
            added = 1;
        }
    }
    if (added != 0) {
        OutputRouter(kTextLevel, "At least one valid local TAG file found.\n");
    }
    return added;
}
