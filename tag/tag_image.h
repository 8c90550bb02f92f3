// The rule by which an offered tag image is refused or trimmed before it is held in a TagRecord.
#pragma once

#include <cstdint>

#include "tag/tag_record.h"

// Bytes of an image past the first kTagImageCapacity are never looked at.
// Result 0 when the image is refused: fewer than 2 bytes, or its first or second byte is 0.
// Otherwise the number of bytes to keep: up to and including the last nonzero byte, so trailing
// zero bytes are dropped and zero bytes before the last nonzero one stay.
int TrimTagImage(const std::uint8_t* bytes, int length);

// Fills a record with a trimmed image as the tag table holds it: `size` and `image` from the
// first `size` bytes, no cluster id (length 0), no revision (-1), cursor at the start, not valid.
// `size` must be a result of TrimTagImage (1 to kTagImageCapacity); result 0 and nothing changed
// otherwise, else 1.
int SetTagImage(TagRecord& tag, const std::uint8_t* bytes, int size);
