// How the walker reaches a group's handler, and the seam through which tests and tools watch
// those calls without running any handler.
#pragma once

#include "core/descriptor_code.h"
#include "tag/tag_record.h"

// Calls the handler of the registered group `code` with (flag, the tag's depth) when the group's
// entry asks for calls at `flag` (CallAtStart or CallAtEnd) and has a handler. Result 1 when a
// handler was called (the walk pauses after it when pausing is allowed), else 0.
int CallGroupHandler(int flag, DescriptorCode code, const TagRecord& tag);

// Observer seam. While an observer is installed, CallGroupHandler calls it with
// (context, flag, code, depth) in place of the entry's handler, exactly where the handler would
// have been called, and still gives 1: the walk goes on, and pauses, as if the handler had run.
// The program never installs one. Pass null to remove it.
using GroupCallObserver = void (*)(void* context, int flag, DescriptorCode code, int depth);
void SetGroupCallObserver(GroupCallObserver observer, void* context);
