// The tag table: offering images (trimming, silent refusals, unlistable tags, no memory, a full
// table), the heading of a pass, the revision check, and the local tag files.
#include "app_fixture.h"

#include "app/program/tag_heading.h"
#include "app/program/tag_revisions.h"
#include "app/program/tag_table.h"
#include "platform/os/os_clock.h"
#include "router/output_router.h"
#include "tag/tag_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the form as an argument so that a test can offer to a form of its own as well as to the
// fixture's. The result is AddTag's own: the tests here expect 1 for a tag stored and 0 for one
// refused.
int OfferTo(TSensorMainForm& form, const std::vector<std::uint8_t>& bytes) {
    return form.AddTag(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

class TagTableTest : public AppTest {
  protected:
    int Offer(const std::vector<std::uint8_t>& bytes) { return OfferTo(Form(), bytes); }
    TagTable& Table() { return Form().Tags(); }
};

// The listing the table sends to the status bar, escaped as the transcript writes a status.
std::string ListingStatusLine(const std::vector<std::uint8_t>& image) {
    // The image goes into a record built by hand and through ListTag itself, so the expected line
    // follows the real listing and no copy of its text is kept here. The image must fit in
    // TagRecord's image array, because the copy below does not check its length.
    TagRecord record;
    record.size = static_cast<std::int32_t>(image.size());
    std::memcpy(record.image, image.data(), image.size());
    std::vector<char> listing(kTagListingTextSize);
    EXPECT_EQ(ListTag(record, listing.data(), static_cast<int>(listing.size())), 1);
    std::string line = "main 0 ";
    // A listing of several lines becomes one transcript line: each line feed is written as a
    // backslash and an n, so "a\nb" takes four characters.
    for (const char* p = listing.data(); *p != '\0'; ++p) {
        line += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    }
    return line;
}

TEST_F(TagTableTest, AcceptedTagIsTrimmedOfTrailingZerosOnly) {
    // 200 bytes of tag, a zero byte inside its description, then zeros up to 1024.
    std::vector<std::uint8_t> description(194, 'd');
    // A zero inside the tag tells trimming from the end apart from stopping at the first zero,
    // which would give a size well below 200.
    description[100] = 0;
    std::vector<std::uint8_t> image = DescriptionTag(description);
    ASSERT_EQ(image.size(), 200u);
    // Copied before the padding is added, so that the stored bytes can be compared with the tag
    // alone.
    const std::vector<std::uint8_t> tag = image;
    image.resize(1024, 0);

    ASSERT_EQ(Offer(image), 1);
    ASSERT_EQ(Table().TagCount(), 1);
    const TagRecord& record = *Table().Tag(0);
    EXPECT_EQ(record.size, 200);
    EXPECT_EQ(std::vector<std::uint8_t>(record.image, record.image + 200), tag);
    EXPECT_EQ(record.valid, 1);
    // A stored tag has no cluster ID and no revision yet: length 0 and revision -1 mean "not
    // found", and both the heading and the revision check rely on these values.
    EXPECT_EQ(record.clusterIdLength, 0);
    EXPECT_EQ(record.clusterRev, -1);
    EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{
                                     "main 0 Memory allocated for new Tag.\\n",
                                     ListingStatusLine(tag), "main 2 Tag is valid.", "main 2 "}));
}

TEST_F(TagTableTest, ImagesThatCannotBeTagsAreRefusedWithoutAWord) {
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},
        {0xC2},
        {0x00, 0xCF, 0x80, 0x2D, 0xFF},
        {0xC2, 0x00, 0x80, 0x2D, 0xFF},
        std::vector<std::uint8_t>(1024, 0), // an empty discovery result
    };
    for (const auto& image : refused) {
        EXPECT_EQ(Offer(image), 0) << image.size() << " bytes";
    }
    // A null image is refused even when a length comes with it.
    EXPECT_EQ(Form().AddTag(nullptr, 10), 0);
    EXPECT_EQ(Table().TagCount(), 0);
    EXPECT_TRUE(TranscriptLines().empty());
}

TEST_F(TagTableTest, TagThatDoesNotListLeavesItsSlotFree) {
    EXPECT_EQ(Offer(kUnlistableImage), 0);
    EXPECT_EQ(Table().TagCount(), 0);
    EXPECT_EQ(TranscriptLines(),
              (std::vector<std::string>{"main 0 Memory allocated for new Tag.\\n",
                                        "main 2 Tag is not parse-able.", "main 2 "}));
    // The refused image used up no index: the next good tag lands at index 0, and its bytes are
    // the ones found there.
    EXPECT_EQ(Offer(ClusterTag({0x01}, 1)), 1);
    EXPECT_EQ(Table().TagCount(), 1);
    EXPECT_EQ(Table().Tag(0)->image[2], 0x01);
}

TEST_F(TagTableTest, NoMemoryForARecordIsReported) {
    // This table gets an allocator that returns null, which makes the failure certain. The refusal
    // must leave the count at 0 and Tag(0) null.
    TagTable table([] { return std::unique_ptr<TagRecord>(); });
    const std::vector<std::uint8_t> tag = ClusterTag({0x01}, 1);
    EXPECT_EQ(table.AddTag(tag.data(), static_cast<std::int32_t>(tag.size())), 0);
    EXPECT_EQ(table.TagCount(), 0);
    EXPECT_EQ(table.Tag(0), nullptr);
    EXPECT_EQ(TranscriptLines(),
              (std::vector<std::string>{"main 2 Insufficient memory to allocate for new Tag."}));
}

TEST_F(TagTableTest, FullTableRefusesTheNextTagAndWritesNothingBeyondIt) {
    const std::vector<std::uint8_t> tag = ClusterTag({0x07}, 1);
    for (int i = 0; i < kTagTableSize; ++i) {
        ASSERT_EQ(Offer(tag), 1) << "tag " << i;
    }
    // The tags stored so far wrote lines of their own, so the refusal is measured as exactly one
    // line more than this count.
    const std::size_t linesBefore = TranscriptLines().size();
    EXPECT_EQ(Offer(tag), 0);
    EXPECT_EQ(Table().TagCount(), kTagTableSize);
    const std::vector<std::string> lines = TranscriptLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back(), "main 2 Tag table is full, tag not added.");
    // An empty discovery result stays silent even then.
    EXPECT_EQ(Offer(std::vector<std::uint8_t>(1024, 0)), 0);
    // An image with nothing in it is refused before the full table is reported; the other order
    // would add a line here.
    EXPECT_EQ(TranscriptLines().size(), linesBefore + 1);
}

TEST_F(TagTableTest, HeadingShowsWhatTheWalkFoundAndTheTime) {
    ASSERT_EQ(Offer(ClusterTag({0x12, 0xAB}, 2)), 1);
    TagRecord* tag = Table().Tag(0);
    // Storing the tag has already written its verdict to the main text; without clearing it,
    // MainText() would hold more than the headings.
    Part<LineMemo>(Form(), "ShowMemo")->ClearLines();
    PrintTagInfo(tag); // first pass: nothing found yet
    // The fields that a walk of the tag would fill are set by hand, so the heading is tested
    // without one.
    tag->clusterIdLength = 2;
    tag->clusterId[0] = 0x12;
    tag->clusterId[1] = 0xAB;
    tag->clusterRev = 2;
    // The clock takes milliseconds: 3661 seconds move the time from 08:00:00 to 09:01:01.
    OsAdvanceClock((3600 + 60 + 1) * 1000);
    PrintTagInfo(tag);
    // With the revision gone but the ID kept, the heading drops the revision part and still shows
    // the ID.
    tag->clusterRev = -1;
    PrintTagInfo(tag);

    EXPECT_EQ(MainText(), " Time: 03/01/2024  08:00:00\n"
                          " Cluster ID: 12AB  Cluster Rev: 2  Time: 03/01/2024  09:01:01\n"
                          " Cluster ID: 12AB Time: 03/01/2024  09:01:01");
}

// One pair of tags, in table order, with the valid flags expected after the check.
struct RevisionCase {
    std::vector<std::uint8_t> firstId;
    std::int32_t firstRev;
    std::vector<std::uint8_t> secondId;
    std::int32_t secondRev;
    int firstValid;
    int secondValid;
};

TEST_F(TagTableTest, HigherRevisionOfAClusterWinsAndTheLoserIsHidden) {
    const std::vector<std::uint8_t> id = {0x01, 0x02};
    const RevisionCase cases[] = {
        {id, 3, id, 5, 0, 1},
        {id, 5, id, 3, 1, 0},
        {id, 4, id, 4, 1, 0},                 // equal: the lower index stays
        {id, -1, id, 0, 0, 1},                // a revision not found loses
        {id, 3, {0x01, 0x02, 0x00}, 1, 1, 1}, // ids of other lengths are other clusters
        {id, 3, {0x01, 0x03}, 5, 1, 1},
        {id, 3, {}, 5, 1, 1}, // not walked yet: takes no part
        {{}, 9, id, 1, 1, 1},
    };
    for (const RevisionCase& c : cases) {
        // Each case is a program of its own: an empty table and no tag windows.
        TerminateRequest terminate;
        TSensorMainForm form(terminate);
        for (const auto& [tagId, rev] :
             {std::pair(c.firstId, c.firstRev), std::pair(c.secondId, c.secondRev)}) {
            // Both tags are stored from the same image and then given their ID and revision in the
            // record. The check must therefore go by the record's fields: judged by image, every
            // pair would be one cluster.
            ASSERT_EQ(OfferTo(form, ClusterTag({0x09}, 1)), 1);
            TagRecord* tag = form.Tags().Tag(form.Tags().TagCount() - 1);
            tag->clusterIdLength = static_cast<std::uint8_t>(tagId.size());
            // An empty vector may return a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (!tagId.empty()) {
                std::memcpy(tag->clusterId, tagId.data(), tagId.size());
            }
            tag->clusterRev = rev;
            CurrentTag = form.Tags().TagCount() - 1; // gives it a window
            OutputRouter(2, "heading\n");
        }
        // The first tag's pass ended when the second tag's output began; the second needs this
        // switch to the main window and an empty text. Both windows are then shown before the
        // check, so a hidden one was hidden by it.
        CurrentTag = -1;
        OutputRouter(2, "");

        form.CheckTagRevs();
        const std::string name = "revisions " + std::to_string(c.firstRev) + " and " +
                                 std::to_string(c.secondRev) + ", id lengths " +
                                 std::to_string(c.firstId.size()) + " and " +
                                 std::to_string(c.secondId.size());
        EXPECT_EQ(form.Tags().Tag(0)->valid, c.firstValid) << name;
        EXPECT_EQ(form.Tags().Tag(1)->valid, c.secondValid) << name;
        EXPECT_EQ(TagWindow(0)->isVisible(), c.firstValid == 1) << name;
        EXPECT_EQ(TagWindow(1)->isVisible(), c.secondValid == 1) << name;
    }
}

// Tag 3 has the highest revision but is already invalid. If it took part, 9 would beat 7 and tag 0
// would be lost too; left out, 7 beats 2 and 5.
TEST_F(TagTableTest, InvalidTagTakesNoPartAndOfThreeRevisionsTheHighestStays) {
    const std::int32_t revisions[] = {7, 2, 5, 9};
    for (std::int32_t rev : revisions) {
        ASSERT_EQ(Offer(ClusterTag({0x31}, 1)), 1);
        TagRecord* tag = Table().Tag(Table().TagCount() - 1);
        tag->clusterIdLength = 1;
        tag->clusterId[0] = 0x31;
        tag->clusterRev = rev;
    }
    Table().Tag(3)->valid = 0; // revision 9, already superseded once
    // No tag has a window here and the second argument is null, so the verdicts must come from the
    // records alone.
    CheckTagRevs(Table(), nullptr);
    EXPECT_EQ(Table().Tag(0)->valid, 1);
    EXPECT_EQ(Table().Tag(1)->valid, 0);
    EXPECT_EQ(Table().Tag(2)->valid, 0);
    EXPECT_EQ(Table().Tag(3)->valid, 0);
}

// Names are matched by case and numbered 0 to 99, so of the four files just TAGD.0 and TAGD.5 are
// opened. The result is 1 as soon as one file holds a valid tag, even though another fails.
TEST_F(TagTableTest, LocalFilesAreListedInOrderWithTheirVerdicts) {
    const std::vector<std::uint8_t> tag = ClusterTag({0x31, 0x32}, 5);
    WriteLocalFile("TAGD.0", tag);
    WriteLocalFile("TAGD.5", kUnlistableImage);
    WriteLocalFile("TAGD.100", tag); // beyond the 100 names looked for
    WriteLocalFile("tagd.1", tag);

    EXPECT_EQ(Form().GetLocalTag(), 1);
    EXPECT_EQ(Table().TagCount(), 1);
    EXPECT_EQ(MainText(), "File 'TAGD.0' opened to read.\n"
                          "File 'TAGD.0' closed.\n"
                          "Tag is valid.\n"
                          "\n"
                          "File 'TAGD.5' opened to read.\n"
                          "File 'TAGD.5' closed.\n"
                          "Tag is not parse-able.\n"
                          "\n"
                          "At least one valid local TAG file found.");
    // The second file gets as far as a record but yields no listing, hence two allocation lines
    // and one listing.
    EXPECT_EQ(
        TranscriptLinesStartingWith("main 0 "),
        (std::vector<std::string>{"main 0 Memory allocated for new Tag.\\n", ListingStatusLine(tag),
                                  "main 0 Memory allocated for new Tag.\\n"}));
}

// The bytes from offset 1024 on are not zero. Were they read, trimming would stop at the last of
// them and the size would be 1074 instead of the tag's own.
TEST_F(TagTableTest, OnlyTheFirst1024BytesOfAFileAreRead) {
    std::vector<std::uint8_t> image = ClusterTag({0x31}, 1);
    const std::size_t tagSize = image.size();
    image.resize(1024, 0);
    image.insert(image.end(), 50, 0xEE); // past the bytes read
    WriteLocalFile("TAGD.3", image);
    EXPECT_EQ(Form().GetLocalTag(), 1);
    ASSERT_EQ(Table().TagCount(), 1);
    EXPECT_EQ(Table().Tag(0)->size, static_cast<std::int32_t>(tagSize));
}

TEST_F(TagTableTest, NoValidLocalFileMeansNoClosingLine) {
    EXPECT_EQ(Form().GetLocalTag(), 0);
    EXPECT_EQ(MainText(), "");

    // An empty file is opened and closed like any other but gets no verdict line, since an image
    // of no bytes is refused silently.
    WriteLocalFile("TAGD.2", {});
    // Not a regular file: passed over unread, with the reason on stderr.
    ASSERT_EQ(mkdir((WorkDir() + "/TAGD.4").c_str(), 0700), 0);
    // There but unreadable (a link to itself): passed over with the system's reason.
    ASSERT_EQ(symlink("TAGD.6", (WorkDir() + "/TAGD.6").c_str()), 0);
    // Capturing starts after the folder and the link are in place and covers this one call, so the
    // text must match in full, in the order of the file numbers.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Form().GetLocalTag(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tressel-sensor: TAGD.4 is not a regular file; it is passed over.\n"
              "tressel-sensor: TAGD.6 cannot be read (Too many levels of symbolic links); it is "
              "passed over.\n");
    EXPECT_EQ(Table().TagCount(), 0);
    // The folder and the link leave no "opened" line in the main text; they are reported on stderr
    // alone.
    EXPECT_EQ(MainText(), "File 'TAGD.2' opened to read.\n"
                          "File 'TAGD.2' closed.");
}

} // namespace
