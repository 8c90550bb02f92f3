// The fixed table that names the known element codes.
#pragma once

#include "core/descriptor_code.h"

struct DescriptorNameRow {
    DescriptorCode code;
    const char* name; // at most 79 characters; empty only in the end row
};

inline constexpr int kDescriptorNameRows = 290;

// kDescriptorNameRows rows in table order, then the end row {0, ""}.
extern const DescriptorNameRow DescriptorNameTable[kDescriptorNameRows + 1];
