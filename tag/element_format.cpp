#include "tag/element_format.h"

#include "core/byte_order.h"
#include "tag/bounded_text.h"
#include "tag/descriptor_name.h"

namespace {

void AppendIndent(BoundedText& line, int levels) {
    if (levels > 0) {
        line.AppendRepeat(' ', static_cast<std::int64_t>(levels) * kIndentPerLevel);
    }
}

void AppendValueText(BoundedText& line, DescriptorCode code, const std::uint8_t* bytes, int count) {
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
        line.AppendChar(' ');
        for (int k = 0; k < count; ++k) {
            // A zero byte would end the text here and hide the rest of the listing: show a dot.
            line.AppendChar(bytes[k] == 0 ? '.' : static_cast<char>(bytes[k]));
        }
        return;
    case kValueTypeRomUncompressed:
        line.AppendChar(' ');
        for (int k = count - 1; k >= 0; --k) {
            line.AppendHexByte(bytes[k]);
        }
        return;
    case kValueTypePassword:
        line.AppendChar(' ');
        line.AppendRepeat('*', count);
        return;
    default:
        if (count + line.Length() > kHexValueLimit) {
            line.Append("TOO LONG");
            return;
        }
        for (int k = 0; k < count; ++k) {
            line.AppendChar(' ');
            line.AppendHexByte(bytes[k]);
        }
        return;
    }
}

int FinishLine(BoundedText& line) {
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
