// One line that shows a group's name, or a tag variable by name with its stored value.
#pragma once

#include "core/descriptor_code.h"

// A group code prints its name line ("TsSensor: "), a data code the variable's stored value
// ("Description:  Office"), in the name form at `depth`, at level 2. A variable without value, or
// a line too long for the 512-character buffer, prints nothing.
void PrintElement(DescriptorCode code, int depth);
