// Finding the name row of an element code without scanning the whole table each time.
#pragma once

#include "core/descriptor_code.h"
#include "tag/descriptor_name_table.h"

// The row a scan of DescriptorNameTable in table order would find first for `code` (so 0x8082
// gives its earlier row), or null. The scan stops at the end row, so 0 is never found. Takes
// `unsigned` so that masked codes can be passed as they are.
const DescriptorNameRow* FindDescriptorNameRow(unsigned code);
