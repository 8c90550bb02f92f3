/*
 * Puts the process-wide registry rows back into a known state and can swap the buffer allocator
 * for one that fails. Both row walks end at the row whose code is 0.
 */
#include "registry/registry_test_support.h"

#include <cstring>

#include "registry/registry_rows.h"

void ClearVariableRegistryForTests() {
    for (RegistryEntry* row = RegistryRows; row->code != 0; ++row) {
        if (row->buffer != nullptr) {
            // Clears maxLength + 2 bytes, so a row with maxLength 8 needs a buffer of at least 10.
            std::memset(row->buffer, 0, static_cast<std::size_t>(row->maxLength) + 2);
        }
    }
    RestoreInitialGroupBindings();
}

void ReleaseVariableBuffersForTests() {
    for (RegistryEntry* row = RegistryRows; row->code != 0; ++row) {
        delete[] row->buffer;
        // Without the null, a second call would delete the same buffer twice.
        row->buffer = nullptr;
    }
    RestoreInitialGroupBindings();
}

namespace {

std::uint8_t* FailedAllocation(int) {
    return nullptr;
}

const VariableBufferAllocator programAllocator = AllocateVariableBuffer;

} // namespace

void FailVariableAllocationForTests(int fail) {
    AllocateVariableBuffer = fail != 0 ? FailedAllocation : programAllocator;
}
