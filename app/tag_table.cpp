#include "app/tag_table.h"

#include "router/output_router.h"
#include "tag/tag_image.h"
#include "tag/tag_listing.h"

#include <new>

TagTableState TagTable;

namespace {

int allocationFails = 0;

// Held here rather than on the stack: 14 KB is a lot for a call made deep inside a timer tick,
// and ticks never nest, so one buffer serves every call.
char listingText[kTagListingTextSize];

TagRecord* AllocateTagRecord() {
    if (allocationFails != 0) {
        return nullptr;
    }
    return new (std::nothrow) TagRecord;
}

} // namespace

int AddTag(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr) {
        return 0;
    }
    // An empty discovery result lands here every pass; it is refused without a word.
    const int size = TrimTagImage(bytes, length);
    if (size == 0) {
        return 0;
    }
    if (TagTable.TagCount < 0 || TagTable.TagCount >= kTagTableSize) {
        OutputRouter(kTextLevel, "Tag table is full, tag not added.\n");
        return 0;
    }
    TagRecord* tag = AllocateTagRecord();
    if (tag == nullptr) {
        OutputRouter(kTextLevel, "Insufficient memory to allocate for new Tag.\n");
        return 0;
    }
    OutputRouter(kStatusLevel, "Memory allocated for new Tag.\n");
    SetTagImage(*tag, bytes, size);

    if (ListTag(*tag, listingText, sizeof listingText) == 0) {
        OutputRouter(kTextLevel, "Tag is not parse-able.\n\n");
        delete tag;
        return 0;
    }
    OutputRouter(kStatusLevel, listingText);
    OutputRouter(kTextLevel, "Tag is valid.\n\n");

    tag->valid = 1;
    TagTable.Tags[TagTable.TagCount] = tag;
    ++TagTable.TagCount;
    return 1;
}

void ClearTagTable() {
    for (TagRecord*& tag : TagTable.Tags) {
        delete tag;
        tag = nullptr;
    }
    TagTable.TagCount = 0;
}

void FailTagAllocationForTests(int fail) {
    allocationFails = fail;
}
