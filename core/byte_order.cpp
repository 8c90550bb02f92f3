#include "core/byte_order.h"

namespace core {

namespace {

std::uint32_t Shifted(std::uint8_t byte, int byteShift) {
    return static_cast<std::uint32_t>(byte) << ((8 * byteShift) % 32);
}

} // namespace

std::uint32_t LoadLittleEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int k = 0; bytes != nullptr && k < count; ++k) {
        value |= Shifted(bytes[k], k);
    }
    return value;
}

std::uint32_t LoadBigEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int k = 0; bytes != nullptr && k < count; ++k) {
        value |= Shifted(bytes[k], count - 1 - k);
    }
    return value;
}

} // namespace core
