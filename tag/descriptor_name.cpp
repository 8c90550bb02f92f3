#include "tag/descriptor_name.h"

#include "tag/bounded_text.h"
#include "tag/descriptor_name_table.h"

namespace {

// First row in table order with this code, or null. The end row is never compared, so a code
// (or masked value) of 0 is never found.
const DescriptorNameRow* FindNameRow(unsigned code) {
    for (const DescriptorNameRow* row = DescriptorNameTable; row->name[0] != '\0'; ++row) {
        if (row->code == code) {
            return row;
        }
    }
    return nullptr;
}

} // namespace

int LookupDescriptorName(DescriptorCode code, char* text, int textSize) {
    BoundedText line(text, textSize);
    if (const DescriptorNameRow* row = FindNameRow(code)) {
        line.Append(row->name);
        return 1;
    }

    line.Append("no lookup #");
    line.AppendHexByte(static_cast<std::uint8_t>(code >> 8));
    line.AppendHexByte(static_cast<std::uint8_t>(code));

    static constexpr unsigned kFallbackMasks[] = {0x000F, 0x0070, 0x80FF};
    for (unsigned mask : kFallbackMasks) {
        if (const DescriptorNameRow* row = FindNameRow(code & mask)) {
            line.Append(", ");
            line.Append(row->name);
        }
    }
    return 0;
}
