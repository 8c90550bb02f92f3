// Lists arbitrary images of up to 1024 bytes, as held and as the tag table would trim them, into
// the tag table's buffer and into a tight heap buffer whose end the address sanitizer guards.
// A cut listing must be a prefix of the full one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tag/element_format.h"
#include "tag/tag_image.h"
#include "tag/tag_listing.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A buffer size chosen by the input itself, so a finding replays.
int TightSize(const std::uint8_t* data, std::size_t size) {
    unsigned sum = static_cast<unsigned>(size);
    for (std::size_t i = 0; i < size; ++i) {
        sum = sum * 31 + data[i];
    }
    return static_cast<int>(sum % 5000) + 1;
}

void ListBoth(const TagRecord& original, int tightSize) {
    TagRecord tag = original;
    std::vector<char> full(kTagListingTextSize, 'X');
    const int fullResult = ListTag(tag, full.data(), kTagListingTextSize);
    Check(fullResult == 0 || fullResult == 1);
    const std::size_t fullLength = std::strlen(full.data());
    Check(fullLength < static_cast<std::size_t>(kTagListingTextSize));
    Check(tag.position >= 0 && tag.position <= TagImageSize(tag));

    TagRecord again = original;
    char* tight = new char[static_cast<std::size_t>(tightSize)];
    const int tightResult = ListTag(again, tight, tightSize);
    const std::size_t tightLength = std::strlen(tight);
    Check(tightLength < static_cast<std::size_t>(tightSize));
    Check(tightLength <= fullLength && std::memcmp(tight, full.data(), tightLength) == 0);
    if (tightResult == 1) {
        Check(fullResult == 1 && tightLength == fullLength);
    }
    delete[] tight;
}

// The name form, as the handlers print registry values, of a value taken from the input.
void FormatNameForm(const std::uint8_t* data, std::size_t size, int tightSize) {
    if (size < 4 || static_cast<std::size_t>(data[3]) + 4 > size) {
        return;
    }
    const DescriptorCode code = MakeDescriptorCode(data[0], data[1]);
    const int depth = static_cast<std::int8_t>(data[2]);
    const int outSize = tightSize % 600;
    char* out = new char[static_cast<std::size_t>(outSize) + 1];
    const int length = FormatDataElement(code, data + 3, depth, 1, out, outSize);
    Check(length >= 0 && (length == 0 || length < outSize));
    if (outSize > 0) {
        Check(std::strlen(out) == static_cast<std::size_t>(length));
    }
    const int groupLength = FormatGroupStart(code, depth, 1, out, outSize);
    Check(groupLength >= 0 && (groupLength == 0 || groupLength < outSize));
    delete[] out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(kTagImageCapacity)) {
        return 0;
    }
    const int tightSize = TightSize(data, size);

    TagRecord held;
    held.size = static_cast<int>(size);
    if (size > 0) {
        std::memcpy(held.image, data, size);
    }
    ListBoth(held, tightSize);

    const int kept = TrimTagImage(data, static_cast<int>(size));
    if (kept > 0) {
        TagRecord trimmed;
        Check(SetTagImage(trimmed, data, kept) == 1);
        ListBoth(trimmed, tightSize);
    }
    FormatNameForm(data, size, tightSize);
    return 0;
}
