// The heading line that opens each output pass of a tag's window.
#pragma once

#include "tag/tag_record.h"

// Prints at level 2: the cluster id as hex (once the walker has found it), the revision (once
// found) and the local date and time, e.g.
// " Cluster ID: 12AB  Cluster Rev: 2  Time: 03/01/2024  08:00:00".
void PrintTagInfo(const TagRecord* tag);
