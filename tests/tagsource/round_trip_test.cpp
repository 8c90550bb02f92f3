// Printing a tag as source and building that source gives the tag back byte for byte: for random
// tags the walker accepts, for every tag of the fuzz corpus it accepts, and for the demo's tag,
// whose source must give exactly the image the program has always walked.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry/variable_registry.h"
#include "tag/descriptor_name_table.h"
#include "tag/tag_image.h"
#include "tag/tag_walker.h"
#include "tagsource/tag_compiler.h"
#include "tagsource/tag_printer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result and no error, because a stream iterator over
// a failed stream already equals the end iterator. The demo test therefore checks that its source
// is not empty before building it.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The walker's verdict on an image as the tag table would hold it.
bool WalkerAccepts(const Bytes& image, TagRecord& tag) {
    // The tag is stored at its trimmed length, so callers compare against tag.image and tag.size
    // rather than the bytes they passed in. An image trimmed to nothing counts as rejected before
    // it reaches the walker.
    const int kept = TrimTagImage(image.data(), static_cast<int>(image.size()));
    if (kept == 0 || SetTagImage(tag, image.data(), kept) != 1) {
        return false;
    }
    return WalkTag(tag, 1, 1) == kWalkDone;
}

// The image, printed and built again; empty with a failure noted when either step fails.
Bytes RoundTrip(const std::uint8_t* image, int size) {
    const tagsource::PrintedSource printed = tagsource::PrintTagSource(image, size);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void. A refused image therefore still goes on to the compiler, and the caller's comparison
    // reports on top of this failure.
    EXPECT_TRUE(printed.ok) << printed.reason;
    const tagsource::CompiledTag built = tagsource::CompileTagSource(printed.text);
    // Warnings are let through; a diagnostic that is not a warning fails the test and shows the
    // printed source it came from.
    for (const auto& d : built.diagnostics) {
        EXPECT_TRUE(d.warning) << tagsource::DiagnosticText("printed", d) << "\n" << printed.text;
    }
    return built.image;
}

// Random tags shaped the way the walker accepts them: a ParseData group holding data elements and
// groups, registered or not, with values of every type, within 1024 bytes, and now and then bytes
// after the outer group.
class RandomTag {
  public:
    explicit RandomTag(std::uint32_t seed) : random_(seed) {}

    // Writes the outer group's code 0xCFC2 low byte first, fills the group and closes it with FF.
    // The depth starts at 1 because the outer group counts as walked.
    Bytes Make() {
        image_ = {0xC2, 0xCF};
        walkedDepth_ = 1;
        Fill(1, true);
        image_.push_back(0xFF);
        if (Chance(5)) {
            const int extra = Between(1, 20);
            for (int i = 0; i < extra && image_.size() < 1024; ++i) {
                image_.push_back(static_cast<std::uint8_t>(Between(0, 255)));
            }
            // The image is never empty here, and its last byte is the closing FF or an extra byte.
            // Only an extra byte can be zero; left so, it would be trimmed and the stored tag
            // would be shorter than the one made.
            if (image_.back() == 0) {
                image_.back() = 0x5A; // the tag table drops trailing zero bytes
            }
        }
        return image_;
    }

  private:
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    bool Chance(int inEvery) { return Between(1, inEvery) == 1; }

    // Half the codes come from the registry, a quarter from the name table and a quarter from the
    // whole 16-bit range, so known and unknown codes both turn up often.
    DescriptorCode AnyCode() {
        if (Chance(2)) {
            return VariableRegistry[Between(0, kRegistryRows - 1)].code;
        }
        if (Chance(2)) {
            return DescriptorNameTable[Between(0, kDescriptorNameRows - 1)].code;
        }
        return static_cast<DescriptorCode>(Between(0, 0xFFFF));
    }

    // `walked` holds only while every enclosing group is registered; the depth and length limits
    // below apply only then. Recursion ends because each nested group adds two bytes and no loop
    // goes on at 900 bytes or more.
    void Fill(int depth, bool walked) {
        const int elements = Between(0, depth > 6 ? 2 : 6);
        for (int i = 0; i < elements && image_.size() < 900; ++i) {
            const DescriptorCode code = AnyCode();
            // An end code would close the group early, and 0xCFC2 is the outer group's own code. A
            // skipped draw is not replaced, so a group may hold fewer than `elements` entries.
            if (IsGroupEndCode(code) || code == 0xCFC2) {
                continue;
            }
            if (IsGroupStartCode(code)) {
                const bool registered = IsRegistered(code) != 0;
                const bool walks = walked && registered;
                if (walks && walkedDepth_ >= 40) {
                    continue;
                }
                // Counted up before the contents and down after them, so sibling groups start from
                // the same depth. With the check above, at most 40 walked groups are open at once,
                // the outer one included.
                walkedDepth_ += walks ? 1 : 0;
                image_.push_back(LowByte(code));
                image_.push_back(static_cast<std::uint8_t>(code >> 8));
                Fill(depth + 1, walks);
                image_.push_back(0xFF);
                walkedDepth_ -= walks ? 1 : 0;
                continue;
            }
            // The length is stored in one byte, so 255 is the ceiling; inside walked groups a
            // registered code is held to its own maximum.
            int most = 255;
            if (const RegistryEntry* entry = FindRegistryEntry(code); walked && entry != nullptr) {
                most = entry->maxLength;
            }
            // With a maximum of 4, one draw in three picks 0 to 10, and a 7 is then dropped by the
            // next check; the other draws stay within 0 to 4. With a maximum of 255 they stop at
            // 40.
            const int n = Chance(3) ? Between(0, 10) : Between(0, most > 40 ? 40 : most);
            if (n > most || image_.size() + 3 + n > 1000) {
                continue;
            }
            image_.push_back(LowByte(code));
            image_.push_back(static_cast<std::uint8_t>(code >> 8));
            image_.push_back(static_cast<std::uint8_t>(n));
            for (int k = 0; k < n; ++k) {
                image_.push_back(static_cast<std::uint8_t>(Chance(3) ? 0 : Between(0, 255)));
            }
        }
    }

    std::mt19937 random_;
    Bytes image_;
    int walkedDepth_ = 0;
};

TEST(TagSourceRoundTrip, RandomTagsTheWalkerAcceptsComeBackByteForByte) {
    RandomTag maker(20240301);
    int accepted = 0;
    for (int i = 0; i < 2000; ++i) {
        const Bytes image = maker.Make();
        TagRecord tag;
        if (!WalkerAccepts(image, tag)) {
            continue;
        }
        ++accepted;
        const Bytes back = RoundTrip(tag.image, tag.size);
        ASSERT_EQ(back, Bytes(tag.image, tag.image + tag.size)) << "random tag " << i;
    }
    // Without this floor the test would pass without comparing anything if every tag were
    // rejected.
    EXPECT_GT(accepted, 1500); // the maker aims at accepted tags; most must be
}

TEST(TagSourceRoundTrip, FuzzCorpusTagsTheWalkerAcceptsComeBackByteForByte) {
    int accepted = 0;
    for (const char* folder : {"/fuzz/corpus/list", "/fuzz/corpus/walk"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TRESSEL_SOURCE_DIR) + folder)) {
            SCOPED_TRACE(entry.path().string());
            const Bytes image = ReadFile(entry.path().string());
            TagRecord tag;
            if (!WalkerAccepts(image, tag)) {
                continue;
            }
            ++accepted;
            EXPECT_EQ(RoundTrip(tag.image, tag.size), Bytes(tag.image, tag.image + tag.size));
        }
    }
    EXPECT_GE(accepted, 10);
}

TEST(TagSourceRoundTrip, DemoSourceBuildsTheTagTheProgramWalks) {
    const Bytes source = ReadFile(TRESSEL_SOURCE_DIR "/examples/demo/plant_room.tagsrc");
    ASSERT_FALSE(source.empty());
    const tagsource::CompiledTag built =
        tagsource::CompileTagSource(std::string(source.begin(), source.end()));
    // The streamed message is evaluated only when the expectation fails, so diagnostics[0] is not
    // read from an empty list.
    EXPECT_TRUE(built.diagnostics.empty())
        << tagsource::DiagnosticText("plant_room.tagsrc", built.diagnostics[0]);
    EXPECT_EQ(built.image, ReadFile(TRESSEL_TAGSOURCE_GOLDEN_DIR "/plant_room.tagd"));
}

TEST(TagSourceRoundTrip, TextIsTheTagsLatin1AndComesBackAsTheSourceWroteIt) {
    // The source holds the letter as the two UTF-8 bytes C3 A0; the image must hold the single
    // byte E0, and printing must widen it again.
    const std::string source = "ParseData {\n    Description \"Cave \xC3\xA0 vin\"\n}\n";
    const tagsource::CompiledTag built = tagsource::CompileTagSource(source);
    ASSERT_TRUE(built.ok);
    const std::string image(built.image.begin(), built.image.end());
    EXPECT_NE(image.find("Cave \xE0 vin"), std::string::npos)
        << "one Latin-1 byte for the \xC3\xA0";
    const tagsource::PrintedSource printed =
        tagsource::PrintTagSource(built.image.data(), static_cast<int>(built.image.size()));
    EXPECT_NE(printed.text.find("Description \"Cave \xC3\xA0 vin\""), std::string::npos)
        << printed.text;
}

TEST(TagSourcePrinter, RefusesImagesThatAreNoCompleteTag) {
    // In the third case 03 05 is the code and 04 the length, but only one value byte follows. In
    // the fourth, the FF closes the inner group 80 2D, which leaves the outer one open.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{0xC2, 0xCE, 0xFF}, "does not begin with C2 CF"},
        {{0xC2, 0xCF, 0x80}, "inside an element code at byte 2"},
        {{0xC2, 0xCF, 0x03, 0x05, 0x04, 0x61}, "inside the value of Description at byte 2"},
        {{0xC2, 0xCF, 0x80, 0x2D, 0xFF}, "1 group(s) still open"},
    };
    for (const auto& [image, reason] : cases) {
        const tagsource::PrintedSource printed =
            tagsource::PrintTagSource(image.data(), static_cast<int>(image.size()));
        EXPECT_FALSE(printed.ok);
        EXPECT_NE(printed.reason.find(reason), std::string::npos) << printed.reason;
    }
}

} // namespace
