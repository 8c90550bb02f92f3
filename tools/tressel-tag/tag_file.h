// Reading a tag file the way the tag table reads a local tag file.
#pragma once

#include <cstdint>
#include <string>

#include "tag/tag_record.h"

// Reads at most the first kTagImageCapacity bytes of `path`, refuses the image as the tag table
// does and drops its trailing zero bytes, then holds it in `tag`. Returns the exit status to end
// with when it could not (2 unreadable, 1 refused; the one-line reason is already on stderr), or
// 0 when `tag` holds the image.
int LoadTagFile(const std::string& path, TagRecord& tag);
