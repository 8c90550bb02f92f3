// Inside the registry library and its test support (tests/support/registry) only: the writable
// rows behind VariableRegistry (buffers are allocated into them and group handlers bound), the
// bindings they start with, and how a buffer is allocated.
#pragma once

#include "registry/variable_registry.h"

extern RegistryEntry RegistryRows[kRegistryRows + 1];

// Sets every group row's handler back to the binding of the table as written.
void RestoreInitialGroupBindings();

// Allocates a variable buffer of `size` bytes; null when there is no memory. The registry's test
// support swaps it to see the walk's first allocation fail.
using VariableBufferAllocator = std::uint8_t* (*)(int size);
extern VariableBufferAllocator AllocateVariableBuffer;

// The entry of `code` with write access, or null.
RegistryEntry* FindRegistryRow(DescriptorCode code);
