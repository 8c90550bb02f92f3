// tressel-tag list FILE: the tag's listing, exactly as the tag table makes it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "tag/tag_listing.h"
#include "tag_file.h"

int ListCommand(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::printf(
            "Usage: tressel-tag list FILE\n"
            "\n"
            "Lists the tag in FILE as the program lists a tag it is offered: the size line,\n"
            "the hex image and the tree of elements. At most the first %d bytes are read\n"
            "and trailing zero bytes are dropped.\n"
            "\n"
            "Exit status: 0 listed, 1 refused or not listed, 2 bad usage or unreadable file.\n",
            kTagImageCapacity);
        return kExitOk;
    }
    if (argc != 1) {
        PrintError("list: expects one FILE (try 'tressel-tag list --help')");
        return kExitUsage;
    }
    TagRecord tag;
    if (int status = LoadTagFile(argv[0], tag); status != kExitOk) {
        return status;
    }
    // A tag starts with C2 CF. The listing's own "not parse-able" line is no listing: say it
    // as a message.
    if (tag.size < 2 || tag.image[0] != 0xC2 || tag.image[1] != 0xCF) {
        PrintError((std::string(argv[0]) + ": not a tag: it does not start with C2 CF").c_str());
        return kExitNo;
    }
    std::vector<char> text(kTagListingTextSize, '\0');
    const int listed = ListTag(tag, text.data(), static_cast<int>(text.size()));
    std::fwrite(text.data(), 1, std::strlen(text.data()), stdout);
    if (listed != 1) {
        PrintError((std::string(argv[0]) +
                    ": the listing stops here: an element without a value or out of room")
                       .c_str());
        return kExitNo;
    }
    return kExitOk;
}
