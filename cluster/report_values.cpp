/*
 * Reads the scale factors and the unit name from the registry, with defaults that let a report go
 * on without them.
 */
#include "cluster/report_values.h"

#include <cstdint>

#include "core/byte_order.h"
#include "registry/variable_registry.h"

std::uint32_t ScaleFactor(DescriptorCode code) {
    std::uint8_t bytes[4] = {};
    const int n = ReadVariable(code, bytes, sizeof bytes);
    const std::uint32_t value = core::LoadLittleEndian(bytes, n);
    return value == 0 ? 1 : value;
}

int ReadUnitName(char* text, int textSize) {
    if (text == nullptr || textSize <= 0) {
        return 0;
    }
    // One byte is held back, so text[n] stays inside the buffer when the name fills it.
    const int n = ReadVariable(UnitName, reinterpret_cast<std::uint8_t*>(text), textSize - 1);
    text[n] = '\0';
    return n;
}
