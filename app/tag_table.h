// The table of every tag the program has accepted, from local files or from the network, and the
// offering of a tag image to it.
#pragma once

#include "tag/tag_record.h"

#include <cstdint>

inline constexpr int kTagTableSize = 100;

struct TagTableState {
    TagRecord* Tags[kTagTableSize] = {}; // slot i holds tag i, for i below TagCount
    std::int32_t TagCount = 0; // accepted so far, which is also the next free slot; never falls
};

// The one table; its records live until the program ends.
extern TagTableState TagTable;

// Offers a tag image of `length` bytes. It is trimmed of trailing zero bytes, listed (the listing
// goes to the status text, the verdict to the text) and accepted when it lists. Result 1 when the
// tag was added, else 0: silently for an image shorter than 2 bytes or starting with a zero byte;
// with a message when the table is full, memory runs out, or the tag does not list.
int AddTag(const std::uint8_t* bytes, std::int32_t length);

// Tests and benchmarks only: releases every record and empties the table. The program never
// calls it.
void ClearTagTable();

// Tests only: while `fail` is non-zero, allocating a record fails.
void FailTagAllocationForTests(int fail);
