// The transcript: what each kind of output writes, and that each line is in the file at once.
#include "app_fixture.h"

#include "app/program/transcript_file.h"
#include "app/windows/message_boxes.h"
#include "router/output_router.h"

#include <string>
#include <vector>

namespace {

using TranscriptTest = AppTest;

// A level 2 text is split at its newlines, so the header makes three lines, the middle one empty,
// while a final newline adds none. A level 0 text stays on one line, with newlines and backslashes
// escaped to keep it readable back.
TEST_F(TranscriptTest, EachOutputIsOneLineNamingItsWindowAndLevel) {
    OutputRouter(2, "header\n\nlast");
    OutputRouter(0, "Aquire a session --> ");
    OutputRouter(0, "."); // the repeat mark shows nothing and writes nothing
    OutputRouter(0, "two\nlines\n");
    OutputRouter(0, "back\\slash");
    CurrentTag = 0;
    OutputRouter(2, "   RESULT: 21.5\n");
    OutputRouter(0, "status of tag 0");
    // Leaving tag 0 is what brings "endpass tag0" into the file, ahead of the first line of tag
    // 12.
    CurrentTag = 12;
    OutputRouter(2, "x");
    CurrentTag = -1;
    // Empty text writes no line of its own, unlike the empty line inside the header.
    OutputRouter(2, "");
    ShowMessageBox(nullptr, "Tressel Net not successfuly setup, end program.", BoxIcon::Warning);

    EXPECT_EQ(TranscriptLines(),
              (std::vector<std::string>{
                  "main 2 header",
                  "main 2 ",
                  "main 2 last",
                  "main 0 Aquire a session --> ",
                  "main 0 two\\nlines\\n",
                  "main 0 back\\\\slash",
                  "tag0 2    RESULT: 21.5",
                  "tag0 0 status of tag 0",
                  "endpass tag0",
                  "tag12 2 x",
                  "endpass tag12",
                  "box Tressel Sensor Application: Tressel Net not successfuly setup, end program.",
              }));
}

TEST_F(TranscriptTest, BytesAreWrittenAsTheyAre) {
    // 0xB0 alone is not valid UTF-8, 0xC3 0xA9 is, and 0x01 is a control byte; none may be escaped
    // or re-encoded.
    OutputRouter(2, "\xB0\xC3\xA9\x01\n");
    EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{"main 2 \xB0\xC3\xA9\x01"}));
}

TEST_F(TranscriptTest, UnwritableTranscriptIsReportedAndOutputGoesOnWithoutIt) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenTranscript((WorkDir() + "/no/such/folder/t.txt").c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write the transcript"), std::string::npos) << err;
    EXPECT_FALSE(TranscriptOpen());
    OutputRouter(2, "still shown\n");
    EXPECT_EQ(MainText(), "still shown");
}

TEST_F(TranscriptTest, AFailedWriteIsReportedOnceAndEndsTheTranscript) {
    // On Linux this device opens normally but refuses each write for lack of space, so the failure
    // comes at the first output, not here.
    ASSERT_EQ(OpenTranscript("/dev/full"), 1);
    testing::internal::CaptureStderr();
    OutputRouter(2, "one\ntwo\n");
    OutputRouter(0, "status");
    ShowMessageBox(nullptr, "a box", BoxIcon::Warning);
    const std::string err = testing::internal::GetCapturedStderr();
    // Comparing the whole text proves that three outputs gave one message.
    EXPECT_EQ(err,
              "tressel-sensor: cannot write the transcript /dev/full: No space left on device\n");
    EXPECT_FALSE(TranscriptOpen());
    EXPECT_EQ(MainText(), "one\ntwo");
}

} // namespace
