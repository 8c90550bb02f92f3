/*
 * Builds the printable name of a code from the name index, or a fallback text made of its hex
 * digits and partial matches.
 */
#include "tag/descriptor_name.h"

#include "tag/bounded_text.h"
#include "tag/descriptor_name_index.h"

int LookupDescriptorName(DescriptorCode code, char* text, int textSize) {
    BoundedText line(text, textSize);
    if (const DescriptorNameRow* row = FindDescriptorNameRow(code)) {
        line.Append(row->name);
        return 1;
    }

    line.Append("no lookup #");
    line.AppendHexByte(static_cast<std::uint8_t>(code >> 8));
    line.AppendHexByte(static_cast<std::uint8_t>(code));

    // Code 0x0345 is looked up as 0x0005, 0x0040 and 0x0045; a masked result of 0 finds no row.
    static constexpr unsigned kFallbackMasks[] = {0x000F, 0x0070, 0x80FF};
    for (unsigned mask : kFallbackMasks) {
        if (const DescriptorNameRow* row = FindDescriptorNameRow(code & mask)) {
            line.Append(", ");
            line.Append(row->name);
        }
    }
    return 0;
}
