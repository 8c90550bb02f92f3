// DiscoveryScript over networks with no device, no tag, and two tags.
#include "script_fixture.h"

#include "script/script_catalogue.h"

namespace {

using Entries = std::vector<std::string>;

const Entries kStart{"status: Aquire a session --> ", "status: Session aquired\n",
                     "status: Read tag and next device --> "};
// Shown once, for the first device passed over without a new tag; each further one adds a dot.
const Entries kInterim{"status: Interum step in tag search complete\n"};
const Entries kComplete{"status: Tag search complete \n"};
const Entries kEnd{"status: Release the session --> ", "status: Tressel Net released\n",
                   "status: Finished --> ", "status: Operation complete\n",
                   "status: End script normally\n"};

// The first n bytes of a result, to compare a tag without the rest of the buffer; n must not
// exceed the size of the result.
std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& result, std::size_t n) {
    return std::vector<std::uint8_t>(result.begin(), result.begin() + static_cast<long>(n));
}

class Discovery : public ScriptTest {};

TEST_F(Discovery, NetworkWithoutDevicesEndsAtOnceWithNoTag) {
    LoadNetwork("[bus]\nseed = 1\n");
    EXPECT_EQ(Run(DiscoveryScript, kDiscoveryResultSize), 1);
    EXPECT_EQ(transcript.Entries(), kStart + kComplete + kEnd);
    EXPECT_EQ(result, std::vector<std::uint8_t>(kDiscoveryResultSize, 0));
}

TEST_F(Discovery, NetworkWithoutTagFilesPassesEveryDeviceAndEndsWithNoTag) {
    LoadNetwork(R"(
[[device]]
rom = "2800000000000102"
kind = "temperature"

[[device]]
rom = "5A00000000000101"
kind = "memory"
)");
    EXPECT_EQ(Run(DiscoveryScript, kDiscoveryResultSize), 1);
    // Two devices are passed over: one interim line, then one dot.
    EXPECT_EQ(transcript.Entries(), kStart + kInterim + Dots(1) + kComplete + kEnd);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
}

// The tags already read are remembered between runs on the same network. The second run passes
// over the first tag's device, hence the interim line, and the third passes over both and leaves
// the result all zero.
TEST_F(Discovery, TwoTagsAreReadOnePerRunThenNone) {
    // Search order compares ROM bits from bit 0 of the first byte: 0x02 comes before 0x01.
    LoadNetwork(R"(
[[device]]
rom = "1100000000000001"
kind = "memory"
[[device.file]]
name = "TAGD"
ext = 0
hex = "C2CF0011223344"

[[device]]
rom = "2200000000000002"
kind = "memory"
[[device.file]]
name = "TAGD"
ext = 0
hex = "C2CF00556677"
)");
    EXPECT_EQ(Run(DiscoveryScript, kDiscoveryResultSize), 1);
    EXPECT_EQ(transcript.Entries(),
              kStart + Lines({"text: Tag file found on 2200000000000002"}) + kComplete + kEnd);
    // The tag is six bytes long; the seventh byte compared shows that a zero follows it.
    EXPECT_EQ(Head(result, 7), HexBytes("C2CF0055667700"));

    transcript.Clear();
    EXPECT_EQ(Run(DiscoveryScript, kDiscoveryResultSize), 1);
    EXPECT_EQ(transcript.Entries(), kStart + kInterim +
                                        Lines({"text: Tag file found on 1100000000000001"}) +
                                        kComplete + kEnd);
    EXPECT_EQ(Head(result, 8), HexBytes("C2CF001122334400"));

    transcript.Clear();
    EXPECT_EQ(Run(DiscoveryScript, kDiscoveryResultSize), 1);
    EXPECT_EQ(transcript.Entries(), kStart + kInterim + Dots(1) + kComplete + kEnd);
    EXPECT_EQ(result, std::vector<std::uint8_t>(kDiscoveryResultSize, 0));
}

// No network is loaded here, so the run uses the one the fixture sets up. A result of one byte
// cannot hold a tag, yet the script still ends normally.
TEST_F(Discovery, ResultTooSmallForAnyTagFindsNone) {
    EXPECT_EQ(Run(DiscoveryScript, 1), 1);
    const Entries& entries = transcript.Entries();
    for (const std::string& entry : entries) {
        // With position 0, rfind can match only at the start, so this looks for the prefix.
        EXPECT_EQ(entry.rfind("text: ", 0), std::string::npos) << entry;
    }
    // Keeps the unsigned index below from wrapping on a short transcript.
    ASSERT_GE(entries.size(), kEnd.size() + 1);
    EXPECT_EQ(entries[entries.size() - kEnd.size() - 1], kComplete[0]);
}

} // namespace
