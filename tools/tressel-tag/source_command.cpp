// tressel-tag source TAG: prints a tag as a tag source that builds back into the same bytes.
#include <cstdio>

#include "commands.h"
#include "tag_file.h"
#include "tagsource/tag_printer.h"

int SourceCommand(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::printf("Usage: tressel-tag source TAG\n"
                    "\n"
                    "Prints the tag in the file TAG as a tag source (docs/tag-source.md) that\n"
                    "'tressel-tag build' turns back into the same bytes. The file is read as the\n"
                    "program reads a local tag: at most %d bytes, trailing zero bytes dropped.\n"
                    "\n"
                    "Exit status: 0 printed, 1 not a complete tag (the reason on stderr),\n"
                    "2 bad usage or unreadable file.\n",
                    kTagImageCapacity);
        return kExitOk;
    }
    if (argc != 1) {
        PrintError("source: expects one TAG file (try 'tressel-tag source --help')");
        return kExitUsage;
    }
    TagRecord tag;
    // LoadTagFile has already put its reason on stderr, so its status (2 unreadable, 1 refused) is
    // passed on without another message.
    if (int status = LoadTagFile(argv[0], tag); status != kExitOk) {
        return status;
    }
    const tagsource::PrintedSource printed = tagsource::PrintTagSource(tag.image, tag.size);
    // A file that loads can still fail here when its bytes are not a complete tag. Nothing has
    // gone to stdout by then, so a failure leaves no partial source behind.
    if (!printed.ok) {
        PrintError((std::string(argv[0]) + ": " + printed.reason).c_str());
        return kExitNo;
    }
    // Writing by length puts the text out as it stands, with no line feed added.
    std::fwrite(printed.text.data(), 1, printed.text.size(), stdout);
    return kExitOk;
}
