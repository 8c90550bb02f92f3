// Reading, writing and clearing the value of a tag variable.
#include <cstring>

#include "registry/variable_registry.h"

int ReadVariable(DescriptorCode code, std::uint8_t* dst, int dstSize) {
    const std::uint8_t* buffer = VariableBuffer(code);
    if (buffer == nullptr || dst == nullptr || dstSize <= 0) {
        return 0;
    }
    // Byte 0 is the stored length: with 8 bytes stored, a dstSize of 4 copies 4 and one of 20
    // copies 8.
    int count = buffer[0] < dstSize ? buffer[0] : dstSize;
    std::memcpy(dst, buffer + 1, static_cast<std::size_t>(count));
    return count;
}

int WriteVariable(DescriptorCode code, const std::uint8_t* src, int len) {
    const RegistryEntry* entry = FindRegistryEntry(code);
    std::uint8_t* buffer = VariableBuffer(code);
    // Only a code with an entry can have a buffer, so entry is not null past this check.
    if (buffer == nullptr) {
        return 0;
    }
    int count = len < 0 ? 0 : len;
    if (count >= entry->maxLength) {
        count = entry->maxLength;
    }
    // A null source empties the variable, whatever len says.
    if (src == nullptr) {
        count = 0;
    }
    // The cap at maxLength, itself one byte, makes the count fit byte 0 and the value fit the
    // buffer.
    buffer[0] = static_cast<std::uint8_t>(count);
    if (count > 0) {
        std::memcpy(buffer + 1, src, static_cast<std::size_t>(count));
    }
    return count;
}

int ClearVariable(DescriptorCode code) {
    std::uint8_t* buffer = VariableBuffer(code);
    if (buffer == nullptr) {
        return 0;
    }
    buffer[0] = 0;
    return 1;
}

int IsVariableMissing(DescriptorCode code) {
    const std::uint8_t* buffer = VariableBuffer(code);
    return buffer == nullptr || buffer[0] == 0 ? 1 : 0;
}
