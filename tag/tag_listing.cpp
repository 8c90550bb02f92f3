#include "tag/tag_listing.h"

#include "core/descriptor_code.h"
#include "core/hex_text.h"
#include "tag/bounded_text.h"
#include "tag/element_format.h"

namespace {

bool BeginsAsTag(const TagRecord& tag) {
    return TagImageSize(tag) >= 2 && tag.image[0] == kTagFirstByte &&
           tag.image[1] == kTagSecondByte;
}

// "RAW TAG: (size n)", then each byte as "XX " with a line break after every 16th, then an
// empty line.
void AppendHexImage(BoundedText& text, const TagRecord& tag, int size) {
    text.Append("RAW TAG: (size ");
    text.AppendDecimal(tag.size);
    text.Append(")\n");
    // A row at a time: 16 times "XX ", and the line break when the row is full.
    char row[16 * 3 + 1];
    for (int rowStart = 0; rowStart < size; rowStart += 16) {
        const int rowEnd = rowStart + 16 < size ? rowStart + 16 : size;
        int length = 0;
        for (int i = rowStart; i < rowEnd; ++i) {
            row[length++] = core::HexDigitChar(tag.image[i] >> 4);
            row[length++] = core::HexDigitChar(tag.image[i]);
            row[length++] = ' ';
        }
        if (rowEnd - rowStart == 16) {
            row[length++] = '\n';
        }
        text.Append(row, length);
    }
    text.Append("\n\n");
}

} // namespace

int ListTag(TagRecord& tag, char* text, int textSize) {
    BoundedText header(text, textSize);
    if (!BeginsAsTag(tag)) {
        header.Append("Data is not parse-able\n");
        return 0;
    }
    tag.position = 0;
    tag.depth = 0;

    const int size = TagImageSize(tag);
    AppendHexImage(header, tag, size);
    if (!header.Fits()) {
        return 0;
    }
    int written = static_cast<int>(header.Length());

    while (tag.position < size) {
        char* out = text + written;
        const int room = textSize - written;
        const std::uint8_t low = tag.image[tag.position];
        int lineLength = 0;

        if (IsGroupEnd(low)) {
            lineLength = FormatGroupEnd(tag.depth - 1, out, room);
            if (lineLength == 0) {
                return 0;
            }
            --tag.depth;
            ++tag.position;
        } else {
            if (tag.position + 2 > size) {
                break; // the code's high byte is cut off
            }
            const DescriptorCode code = MakeDescriptorCode(low, tag.image[tag.position + 1]);
            const int elementStart = tag.position + 2;
            if (IsGroupStart(low)) {
                tag.position = elementStart;
                lineLength = FormatGroupStart(code, tag.depth, 0, out, room);
                if (lineLength == 0) {
                    return 0;
                }
                ++tag.depth;
            } else {
                // The length byte and every value byte must lie before the end of the image.
                if (elementStart >= size || elementStart + tag.image[elementStart] >= size) {
                    tag.position = elementStart;
                    break;
                }
                tag.position = elementStart;
                lineLength =
                    FormatDataElement(code, &tag.image[elementStart], tag.depth, 0, out, room);
                if (lineLength == 0) {
                    return 0;
                }
                tag.position += 1 + tag.image[elementStart];
            }
        }
        written += lineLength;
    }
    return 1;
}
