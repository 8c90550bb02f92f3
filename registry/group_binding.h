// Which function a group row of the registry calls.
//
// The group handlers live above the registry (they run scripts and print), so the registry cannot
// link them. Its four group rows start without a handler (a walk then calls nothing); the code
// that owns the real handlers binds them here once at start-up, before the first walk. The
// registry itself never names them.
#pragma once

#include "registry/variable_registry.h"

// Binds `handler` (null allowed: the group then gets no calls) to the group row of `code`.
// Result 1 when `code` is a group row, else 0 and nothing changes.
int BindGroupHandler(DescriptorCode code, GroupHandler handler);
