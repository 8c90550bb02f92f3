/*
 * Formats one tag element as one line of text: a data element, a group start or a group end. Each
 * formatter wraps the caller's buffer in a BoundedText, appends its pieces without checking for
 * room, and leaves that check to FinishLine. Nothing is kept between calls, so the caller passes
 * the depth and adds up the returned lengths.
 */
#include "tag/element_format.h"

#include "core/byte_order.h"
#include "core/hex_text.h"
#include "tag/bounded_text.h"
#include "tag/descriptor_name.h"

namespace {

// The product is taken in 64 bits because a large level count times three could overflow an int.
void AppendIndent(BoundedText& line, int levels) {
    if (levels > 0) {
        line.AppendRepeat(' ', static_cast<std::int64_t>(levels) * kIndentPerLevel);
    }
}

// A value's text is built in `run` and appended at once. A value has at most 255 bytes; each
// takes at most three characters.
constexpr int kValueRunSize = 3 * 255 + 1;

void AppendValueText(BoundedText& line, DescriptorCode code, const std::uint8_t* bytes, int count) {
    char run[kValueRunSize];
    switch (ValueType(code)) {
    // Both integer forms print signed, and an overlong value's later bytes are OR-ed onto its
    // low-order ones, as core's loads read them.
    case kValueTypeDecimal:
    case kValueTypeTimeDate:
        line.AppendChar(' ');
        line.AppendDecimal(static_cast<std::int32_t>(core::LoadLittleEndian(bytes, count)));
        return;
    case kValueTypeNboDecimal:
        line.AppendChar(' ');
        line.AppendDecimal(static_cast<std::int32_t>(core::LoadBigEndian(bytes, count)));
        return;
    case kValueTypeText:
        run[0] = ' ';
        for (int k = 0; k < count; ++k) {
            // A zero byte would end the text here and hide the rest of the listing: show a dot.
            run[1 + k] = bytes[k] == 0 ? '.' : static_cast<char>(bytes[k]);
        }
        line.Append(run, 1 + count);
        return;
    case kValueTypeRomUncompressed:
        // Bytes are written last to first, so the value 01 02 03 reads 030201, with no blanks
        // between bytes.
        run[0] = ' ';
        for (int k = count - 1, at = 1; k >= 0; --k, at += 2) {
            run[at] = core::HexDigitChar(bytes[k] >> 4);
            run[at + 1] = core::HexDigitChar(bytes[k]);
        }
        line.Append(run, 1 + 2 * count);
        return;
    case kValueTypePassword:
        line.AppendChar(' ');
        // One star per byte shows the length and keeps the value itself out of the listing.
        line.AppendRepeat('*', count);
        return;
    default:
        // The sum counts value bytes, not the three characters each one prints as. With 255 bytes,
        // a line of 3745 characters still gets its hex text (4000), while one of 3746 reads "TOO
        // LONG".
        if (count + line.Length() > kHexValueLimit) {
            line.Append("TOO LONG");
            return;
        }
        for (int k = 0; k < count; ++k) {
            run[3 * k] = ' ';
            run[3 * k + 1] = core::HexDigitChar(bytes[k] >> 4);
            run[3 * k + 2] = core::HexDigitChar(bytes[k]);
        }
        line.Append(run, 3 * count);
        return;
    }
}

int FinishLine(BoundedText& line) {
    // Length also counts characters that did not fit, so a cut line is noticed here: 10 characters
    // need an outSize of at least 11.
    if (!line.Fits()) {
        line.Clear();
        return 0;
    }
    return static_cast<int>(line.Length());
}

} // namespace

int FormatDataElement(DescriptorCode code, const std::uint8_t* value, int depth, int nameForm,
                      char* out, int outSize) {
    BoundedText line(out, outSize);
    // The BoundedText above has already emptied a usable buffer, so this early return leaves the
    // empty text and not an older line.
    if (value == nullptr || value[0] == 0) {
        return 0;
    }
    int count = value[0];
    char name[kDescriptorNameTextSize];
    LookupDescriptorName(code, name, sizeof name);

    AppendIndent(line, depth);
    if (nameForm != 0) {
        line.Append(name);
        line.Append(": ");
    } else {
        line.Append("{D: ");
        line.Append(name);
        line.AppendChar('(');
        line.AppendDecimal(count);
        line.AppendChar(')');
        line.AppendChar('}');
    }
    AppendValueText(line, code, value + 1, count);
    line.AppendChar('\n');
    return FinishLine(line);
}

int FormatGroupStart(DescriptorCode code, int depth, int nameForm, char* out, int outSize) {
    BoundedText line(out, outSize);
    char name[kDescriptorNameTextSize];
    LookupDescriptorName(code, name, sizeof name);

    AppendIndent(line, depth);
    if (nameForm != 0) {
        line.Append(name);
        line.Append(": \n");
    } else {
        line.Append("{G: ");
        line.Append(name);
        line.Append("}[\n");
    }
    return FinishLine(line);
}

int FormatGroupEnd(int count, char* out, int outSize) {
    BoundedText line(out, outSize);
    AppendIndent(line, count);
    line.Append("]\n");
    return FinishLine(line);
}
