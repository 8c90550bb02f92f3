// Lists arbitrary images of up to 1024 bytes, as held and as the tag table would trim them, into
// the tag table's buffer and into a tight buffer whose end the address sanitizer guards.
// A cut listing must be a prefix of the full one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "tag/element_format.h"
#include "tag/tag_image.h"
#include "tag/tag_listing.h"

namespace {

// Room for every tight size; a multiple of the sanitizer's 8-byte granule.
constexpr std::size_t kGuardedCapacity = 5008;

// A buffer of exactly `size` characters whose end the address sanitizer guards: the rest of a
// fixed block is poisoned while it is in use. Cheaper than a fresh heap block per run, which the
// sanitizer fills and quarantines and which cost more than the listing itself.
class GuardedBuffer {
  public:
    GuardedBuffer(std::size_t size, char fill) : size_(size) {
        std::memset(block_, fill, size_);
        ASAN_POISON_MEMORY_REGION(block_ + size_, kGuardedCapacity - size_);
    }
    ~GuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(block_, kGuardedCapacity); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* Data() { return block_; }
    std::size_t Size() const { return size_; }

  private:
    alignas(8) static inline char block_[kGuardedCapacity];
    std::size_t size_;
};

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

void ListBoth(const TagRecord& original, std::size_t tightSize) {
    TagRecord tag = original;
    // One buffer for every run (a fresh 14 KB heap block per run cost more than the listing);
    // filled anew, so a listing that leaves no NUL is still caught.
    static std::vector<char> full(kTagListingTextSize);
    std::fill(full.begin(), full.end(), 'X');
    const int fullResult = ListTag(tag, full.data(), kTagListingTextSize);
    Check(fullResult == 0 || fullResult == 1);
    const std::size_t fullLength = std::strlen(full.data());
    Check(fullLength < static_cast<std::size_t>(kTagListingTextSize));
    Check(tag.position >= 0 && tag.position <= TagImageSize(tag));

    TagRecord again = original;
    GuardedBuffer tight(tightSize, 'Y');
    const int tightResult = ListTag(again, tight.Data(), static_cast<int>(tight.Size()));
    const std::size_t tightLength = std::strlen(tight.Data());
    Check(tightLength < tight.Size());
    Check(tightLength <= fullLength && std::memcmp(tight.Data(), full.data(), tightLength) == 0);
    if (tightResult == 1) {
        Check(fullResult == 1 && tightLength == fullLength);
    }
}

// The name form, as the handlers print registry values, of a value taken from the input.
void FormatNameForm(const std::uint8_t* data, std::size_t size, int tightSize) {
    if (size < 4 || static_cast<std::size_t>(data[3]) + 4 > size) {
        return;
    }
    const DescriptorCode code = MakeDescriptorCode(data[0], data[1]);
    const int depth = static_cast<std::int8_t>(data[2]);
    const int outSize = tightSize % 600;
    GuardedBuffer buffer(static_cast<std::size_t>(outSize) + 1, 'Z');
    char* out = buffer.Data();
    const int length = FormatDataElement(code, data + 3, depth, 1, out, outSize);
    Check(length >= 0 && (length == 0 || length < outSize));
    if (outSize > 0) {
        Check(std::strlen(out) == static_cast<std::size_t>(length));
    }
    const int groupLength = FormatGroupStart(code, depth, 1, out, outSize);
    Check(groupLength >= 0 && (groupLength == 0 || groupLength < outSize));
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
    ListBoth(held, static_cast<std::size_t>(tightSize));

    const int kept = TrimTagImage(data, static_cast<int>(size));
    if (kept > 0) {
        TagRecord trimmed;
        Check(SetTagImage(trimmed, data, kept) == 1);
        ListBoth(trimmed, static_cast<std::size_t>(tightSize));
    }
    FormatNameForm(data, size, tightSize);
    return 0;
}
