/*
 * Defines the one process-wide array of open group codes, initially zero.
 */
#include "tag/group_stack.h"

DescriptorCode GroupStack[kGroupStackSize] = {};
