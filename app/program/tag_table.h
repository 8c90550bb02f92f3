// The table of every tag the program has accepted, from local files or from the network, and the
// offering of a tag image to it.
#pragma once

#include "tag/tag_record.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int kTagTableSize = 100;

// A fresh record, or null when there is no memory for one.
using TagRecordSource = std::unique_ptr<TagRecord> (*)();
std::unique_ptr<TagRecord> NewTagRecord();

// Owns the records of its tags; they live as long as the table. A tag's index is its slot
// number, which is also the index of its window.
class TagTable {
  public:
    // `newRecord` gives each record; one that gives null shows what happens when memory runs out.
    explicit TagTable(TagRecordSource newRecord = NewTagRecord);

    // Offers a tag image of `length` bytes. It is trimmed of trailing zero bytes, listed (the
    // listing goes to the status text, the verdict to the text) and accepted when it lists.
    // Result 1 when the tag was added, else 0: silently for an image shorter than 2 bytes or
    // starting with a zero byte; with a message when the table is full, memory runs out, or the
    // tag does not list.
    int AddTag(const std::uint8_t* bytes, std::int32_t length);

    // Tags accepted so far, which is also the next free slot; never falls.
    std::int32_t TagCount() const { return static_cast<std::int32_t>(tags_.size()); }
    // Tag `index`, or null when the index is not below TagCount.
    TagRecord* Tag(std::int32_t index) const;

  private:
    TagRecordSource newRecord_;
    std::vector<std::unique_ptr<TagRecord>> tags_;
    // What a listing must fit in to be accepted (kTagListingTextSize characters); on the heap,
    // since a tag is offered deep inside a timer tick.
    std::vector<char> listing_;
};
