// The codes of the registered groups open in the walk under way: entry d holds the group opened
// when the depth was d (the outer ParseData in entry 0). Process-wide; walks never interleave.
#pragma once

#include "core/descriptor_code.h"

inline constexpr int kGroupStackSize = 50;

extern DescriptorCode GroupStack[kGroupStackSize];
