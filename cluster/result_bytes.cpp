/*
 * Reads a script result through one bounds check, so that a short or null result yields zeros.
 */
#include "cluster/result_bytes.h"

#include "core/byte_order.h"

std::uint8_t ResultByte(const std::uint8_t* result, int size, int index) {
    if (result == nullptr || index < 0 || index >= size) {
        return 0;
    }
    return result[index];
}

std::uint32_t ResultWord(const std::uint8_t* result, int size, int index) {
    std::uint8_t bytes[4];
    for (int k = 0; k < 4; ++k) {
        // With size 6, word 1 is made of bytes 4 and 5 and two zeros.
        bytes[k] = ResultByte(result, size, 4 * index + k);
    }
    return core::LoadLittleEndian(bytes, 4);
}
