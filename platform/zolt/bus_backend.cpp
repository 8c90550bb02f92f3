/*
 * Supplies fallbacks for a backend: blocks go in place through its own TouchByte, and file
 * families are reported as unknown.
 */
#include "platform/zolt/bus_backend.h"

namespace zolt {

std::int16_t BusBackend::BlockStream(std::uint8_t* buffer, std::int16_t count) {
    for (std::int16_t i = 0; i < count; ++i) {
        buffer[i] = TouchByte(buffer[i]);
    }
    return count;
}

int BusBackend::FileFamilies(std::uint8_t* families, int max) {
    (void)families;
    (void)max;
    return -1;
}

} // namespace zolt
