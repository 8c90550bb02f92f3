/*
 * Turns a tag image back into source text that the compiler can read. One pass moves through the
 * bytes, writing a line for each group start, data element and group end, indented by depth. The
 * pass ends at the byte that closes the outer group, and whatever follows is written as trailing
 * lines. An image that ends too early gives a reason and no text, never half a source.
 */
#include "tagsource/tag_printer.h"

#include <cstdio>

#include "core/descriptor_code.h"
#include "registry/variable_registry.h"
#include "tagsource/element_names.h"
#include "tagsource/value_forms.h"

namespace tagsource {

namespace {

constexpr int kIndentWidth = 4;
constexpr int kTrailingBytesPerLine = 16;

std::string HexByte(std::uint8_t byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
    return digits;
}

// Keeps only a pointer to the caller's bytes, which must stay valid until Run returns.
class Printer {
  public:
    Printer(const std::uint8_t* image, int size) : image_(image), size_(size) {}

    PrintedSource Run() {
        PrintedSource result;
        if (size_ < 2 || image_[0] != kTagFirstByte || image_[1] != kTagSecondByte) {
            result.reason = "not a tag: it does not begin with C2 CF (ParseData)";
            return result;
        }
        result.text = "// " + std::to_string(size_) + " bytes\n";
        int position = 0;
        int depth = 0;
        // True while the walk would enter the current group. The stack holds the value for each
        // surrounding group, to be restored when the inner one ends.
        bool walked = true;
        std::vector<bool> walkedStack;
        while (position < size_) {
            const std::uint8_t low = image_[position];
            // A group end is a single byte, so it must be recognised before two bytes are read as
            // a code.
            if (IsGroupEnd(low)) {
                if (depth == 0) {
                    break; // unreachable: the outer group's end leaves the loop below
                }
                // Lowered before the line is written, so the } lines up with the name that opened
                // the group.
                --depth;
                walked = walkedStack.back();
                walkedStack.pop_back();
                Line(result.text, depth, "}");
                ++position;
                if (depth == 0) {
                    break;
                }
                continue;
            }
            if (position + 2 > size_) {
                return Cut(result, position, "an element code");
            }
            const DescriptorCode code = MakeDescriptorCode(low, image_[position + 1]);
            const std::string name = NameForCode(code);
            if (IsGroupStart(low)) {
                std::string line = name + " {";
                // Only the outermost group that is passed over gets the note; those inside it have
                // walked false already. The note is a source comment, so the compiler skips it.
                if (walked && IsRegistered(code) == 0 && depth > 0) {
                    line += "  // not registered: the walk passes over this group";
                }
                Line(result.text, depth, line);
                walkedStack.push_back(walked);
                walked = walked && IsRegistered(code) != 0;
                ++depth;
                position += 2;
                continue;
            }
            if (position + 3 > size_) {
                return Cut(result, position, "the length byte of " + name);
            }
            const int n = image_[position + 2];
            // With an element at byte 10 and a length of 5, the value ends before byte 18, so an
            // image of 17 bytes is cut short.
            if (position + 3 + n > size_) {
                return Cut(result, position, "the value of " + name);
            }
            Line(result.text, depth, name + " " + ValueSourceText(code, image_ + position + 3, n));
            position += 3 + n;
        }
        // Catches an image that ends exactly between two elements, which the Cut checks above
        // cannot see.
        if (depth > 0) {
            result.reason = "not a complete tag: the image ends with " + std::to_string(depth) +
                            " group(s) still open";
            result.text.clear();
            return result;
        }
        // Position stands just past the outer group's end. Twenty bytes left over give one line of
        // 16 and one of 4; none left gives no line.
        for (int i = position; i < size_; i += kTrailingBytesPerLine) {
            std::string line = "trailing";
            for (int k = i; k < size_ && k < i + kTrailingBytesPerLine; ++k) {
                line += " " + HexByte(image_[k]);
            }
            Line(result.text, 0, line);
        }
        result.ok = true;
        return result;
    }

  private:
    static void Line(std::string& text, int depth, const std::string& line) {
        text.append(static_cast<std::size_t>(depth * kIndentWidth), ' ');
        text += line;
        text += '\n';
    }

    static PrintedSource Cut(PrintedSource& result, int position, const std::string& what) {
        // The text built so far is dropped, so a failed result carries only its reason. The
        // position given counts from 0 and is where the unfinished element starts.
        result.text.clear();
        result.reason = "not a complete tag: the image ends inside " + what + " at byte " +
                        std::to_string(position);
        return result;
    }

    const std::uint8_t* image_;
    int size_;
};

} // namespace

PrintedSource PrintTagSource(const std::uint8_t* image, int size) {
    return Printer(image, size).Run();
}

} // namespace tagsource
