/*
 * Takes an offered image through trimming, the capacity test, a copy into a fresh record and a
 * trial listing. Only then does the record get a slot; until that point a local pointer owns it,
 * so a refusal frees it.
 */
#include "app/program/tag_table.h"

#include "router/output_router.h"
#include "tag/tag_image.h"
#include "tag/tag_listing.h"

#include <new>

std::unique_ptr<TagRecord> NewTagRecord() {
    return std::unique_ptr<TagRecord>(new (std::nothrow) TagRecord);
}

TagTable::TagTable(TagRecordSource newRecord)
    : newRecord_(newRecord), listing_(kTagListingTextSize) {
    // AddTag refuses tags beyond this number, so the vector does not reallocate later.
    tags_.reserve(kTagTableSize);
}

int TagTable::AddTag(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr) {
        return 0;
    }
    // An empty discovery result lands here every pass; it is refused without a word.
    const int size = TrimTagImage(bytes, length);
    // Tested before the capacity, so an empty result stays silent on a full table too.
    if (size == 0) {
        return 0;
    }
    if (TagCount() >= kTagTableSize) {
        OutputRouter(kTextLevel, "Tag table is full, tag not added.\n");
        return 0;
    }
    std::unique_ptr<TagRecord> tag = newRecord_ != nullptr ? newRecord_() : nullptr;
    if (tag == nullptr) {
        OutputRouter(kTextLevel, "Insufficient memory to allocate for new Tag.\n");
        return 0;
    }
    OutputRouter(kStatusLevel, "Memory allocated for new Tag.\n");
    SetTagImage(*tag, bytes, size);

    if (ListTag(*tag, listing_.data(), static_cast<int>(listing_.size())) == 0) {
        OutputRouter(kTextLevel, "Tag is not parse-able.\n\n");
        return 0;
    }
    OutputRouter(kStatusLevel, listing_.data());
    OutputRouter(kTextLevel, "Tag is valid.\n\n");

    tag->valid = 1;
    // Moves the pointer, not the record, so addresses given out by Tag stay good.
    tags_.push_back(std::move(tag));
    return 1;
}

TagRecord* TagTable::Tag(std::int32_t index) const {
    if (index < 0 || index >= TagCount()) {
        return nullptr;
    }
    return tags_[static_cast<std::size_t>(index)].get();
}
