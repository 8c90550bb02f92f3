// The one-time allocation of the variables' buffers, which then live until the process ends.
#include <cstdlib>
#include <cstring>
#include <new>

#include "registry/registry_rows.h"

namespace {

std::uint8_t* NewVariableBuffer(int size) {
    return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
}

} // namespace

VariableBufferAllocator AllocateVariableBuffer = NewVariableBuffer;

void AllocateVariableBuffers() {
    for (RegistryEntry* row = RegistryRows; row->code != 0; ++row) {
        if (row->buffer != nullptr || row->maxLength == 0) {
            continue;
        }
        const int size = row->maxLength + 2;
        std::uint8_t* buffer = AllocateVariableBuffer(size);
        if (buffer == nullptr) {
            // Nothing can be walked without the buffers; end at once, printing nothing.
            std::_Exit(kVariableAllocationFailedExitCode);
        }
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        row->buffer = buffer;
    }
}
