// Inside the registry library only: the writable rows behind VariableRegistry (buffers are
// allocated into them and group handlers bound) and the bindings they start with.
#pragma once

#include "registry/variable_registry.h"

extern RegistryEntry RegistryRows[kRegistryRows + 1];

// Sets every group row's handler back to the binding of the table as written.
void RestoreInitialGroupBindings();

// The entry of `code` with write access, or null.
RegistryEntry* FindRegistryRow(DescriptorCode code);
