#include "cluster/result_bytes.h"

std::uint8_t ResultByte(const std::uint8_t* result, int size, int index) {
    if (result == nullptr || index < 0 || index >= size) {
        return 0;
    }
    return result[index];
}

std::uint32_t ResultWord(const std::uint8_t* result, int size, int index) {
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
        word |= static_cast<std::uint32_t>(ResultByte(result, size, 4 * index + k)) << (8 * k);
    }
    return word;
}
