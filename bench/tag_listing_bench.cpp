// The cost of listing a tag into the tag table's buffer: the worked-example cluster tag, and a
// full 1024-byte tag of mixed elements where half the codes have no row of their own (each such
// name takes the fallback's three masked look-ups). Also the name look-up alone over every code.
#include "tag/descriptor_name.h"
#include "tag/tag_image.h"
#include "tag/tag_listing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

const std::vector<std::uint8_t> kClusterTag = {
    0xC2, 0xCF, 0x80, 0x2D, 0x01, 0x07, 0x02, 0x31, 0x32, 0x02, 0x17, 0x01, 0x05,
    0x03, 0x05, 0x03, 0x61, 0x62, 0x63, 0x80, 0x2B, 0x34, 0x01, 0x08, 0x28, 0x11,
    0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x02, 0x16, 0x01, 0x01, 0xFF, 0xFF, 0xFF};

// Groups of one known and one unknown element of each common value type, until 1024 bytes.
std::vector<std::uint8_t> MixedFullTag() {
    const std::vector<std::uint8_t> group = {
        0x80, 0x2B,                                        // TsSensor
        0x03, 0x05, 0x06, 'O',  'f',  'f',  'i', 'c', 'e', // Description
        0x03, 0x44, 0x04, 'r',  'o',  'o',  'm',           // unknown text
        0x02, 0x12, 0x02, 0x10, 0x27,                      // ScaleFactorM
        0x02, 0x45, 0x01, 0x07,                            // unknown decimal
        0x01, 0x46, 0x03, 0xAA, 0xBB, 0xCC,                // unknown hex
        0x80, 0x31,                                        // unknown group
        0xFF, 0xFF};
    std::vector<std::uint8_t> bytes = {0xC2, 0xCF};
    while (bytes.size() + group.size() < kTagImageCapacity) {
        bytes.insert(bytes.end(), group.begin(), group.end());
    }
    bytes.push_back(0xFF);
    return bytes;
}

TagRecord HeldTag(const std::vector<std::uint8_t>& bytes) {
    TagRecord tag;
    SetTagImage(tag, bytes.data(), TrimTagImage(bytes.data(), static_cast<int>(bytes.size())));
    return tag;
}

void ListEach(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    TagRecord tag = HeldTag(bytes);
    std::vector<char> text(kTagListingTextSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ListTag(tag, text.data(), kTagListingTextSize));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_ListClusterTag(benchmark::State& state) {
    ListEach(state, kClusterTag);
}
BENCHMARK(BM_ListClusterTag);

void BM_ListFullMixedTag(benchmark::State& state) {
    ListEach(state, MixedFullTag());
}
BENCHMARK(BM_ListFullMixedTag)->Unit(benchmark::kMicrosecond);

void BM_LookupEveryCode(benchmark::State& state) {
    char name[kDescriptorNameTextSize];
    for (auto _ : state) {
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            benchmark::DoNotOptimize(
                LookupDescriptorName(static_cast<DescriptorCode>(code), name, sizeof name));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(BM_LookupEveryCode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
