#include "core/byte_order.h"

namespace core {

namespace {

// The byte moved up by `places` bytes, modulo four: 8 * places modulo 32, without overflow.
std::uint32_t Shifted(std::uint8_t byte, int places) {
    return static_cast<std::uint32_t>(byte) << (8 * (places % 4));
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
