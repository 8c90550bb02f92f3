// tressel-tag build and source as a person runs them: where the image goes, what an error looks
// like on stderr, and a tag printed and built again.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace {

// The path of the built tool comes in as a compile-time macro, and the tests start it as a child
// process. They judge it by exit status, stdout, stderr and the files it leaves in a scratch
// folder. Status 0 means an image or source text came out, 1 means the input was read but is
// faulty, and 2 means wrong usage or a path that cannot be read as a plain file.
const std::string kTool = TRESSEL_TAG_PATH;

std::vector<unsigned char> Text(const std::string& text) {
    return {text.begin(), text.end()};
}

// A file that cannot be opened gives an empty vector, so comparing it with a non-empty image also
// fails when the tool wrote nothing. Binary mode and the unformatted iterator keep each byte as it
// is on disk.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TresselTagBuild, WritesTheImageBesideTheSourceOrWhereAsked) {
    ScratchFolder dir;
    const std::string source =
        dir.WriteBytes("room.tagsrc", Text("ParseData {\n    ClusterRev 5\n}\n"));
    // C2 CF opens the tag, 02 17 is the code of ClusterRev, 01 its length and 05 its value. The FF
    // closes ParseData, which has no code of its own in the image.
    const std::vector<unsigned char> image = {0xC2, 0xCF, 0x02, 0x17, 0x01, 0x05, 0xFF};

    // Without -o the output path is derived from the source path: room.tagsrc becomes room.tagd in
    // the same folder.
    Finished beside = RunChild(kTool, {"build", source});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.err, "");
    EXPECT_EQ(ReadFile(dir.Path() + "/room.tagd"), image);

    Finished asked = RunChild(kTool, {"build", source, "-o", dir.Path() + "/TAGD.0"});
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(ReadFile(dir.Path() + "/TAGD.0"), image);
}

TEST(TresselTagBuild, ErrorsGoToStderrWithTheirPlaceAndNothingIsWritten) {
    ScratchFolder dir;
    const std::string source =
        dir.WriteBytes("bad.tagsrc", Text("ParseData {\n    AccessMethod 256 (1 byte)\n"));
    Finished run = RunChild(kTool, {"build", source, "-o", dir.Path() + "/out"});
    // Two faults in one source show that the compiler carries on after the first. They are
    // reported in order of position, although the missing } can be known only at the end of the
    // file: its error points at 1:1, where ParseData starts. In the second line AccessMethod fills
    // columns 5 to 16, so 256 starts at column 18.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, source +
                           ":1:1: error: ParseData is not closed: a } for it is missing by "
                           "the end of the file\n" +
                           source + ":2:18: error: 256 does not fit in 1 byte\n");
    // A stream on a missing file is not good, so this holds only if the failed build left no
    // output file behind.
    EXPECT_FALSE(std::ifstream(dir.Path() + "/out").good());
}

TEST(TresselTagBuild, UsageAndUnreadableSourceAreStatus2) {
    ScratchFolder dir;
    // Only the first list spells out its type. The loop's initializer list takes its element type
    // from it, and the plain braces after it could not supply one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"build"},
                                                 {"build", dir.Path() + "/missing.tagsrc"},
                                                 {"build", "a", "b"},
                                                 {"source"},
                                                 {"source", dir.Path() + "/missing"}}) {
        Finished run = RunChild(kTool, args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.err, "");
    }
}

// What is not a plain file at the source's or the tag's path (a folder, a FIFO that no one
// writes, a device that never ends) is refused at once in one line, with status 2.
TEST(TresselTagBuild, ASourceOrTagThatIsNoPlainFileIsRefusedAtOnce) {
    ScratchFolder dir;
    const std::string fifo = dir.Path() + "/fifo";
    // These are assertions because the loop below means nothing unless both special files exist.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.Path() + "/zero";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const struct {
        std::string path;
        const char* said;
    } paths[] = {
        {dir.Path(), "it is a folder"},
        {fifo, "it is not a regular file"},
        {zero, "it is not a regular file"},
    };
    for (const auto& p : paths) {
        for (const char* command : {"build", "source"}) {
            ChildSetup setup;
            setup.args = {command, p.path};
            // Opening a FIFO for reading can block until a writer comes, and reading /dev/zero
            // never reaches an end. The time limit turns such a hang into a failed timedOut check
            // instead of a stuck test run.
            const Finished run = RunChild(kTool, setup, 10);
            EXPECT_FALSE(run.timedOut) << command << " " << p.path;
            EXPECT_EQ(run.status, 2) << command << " " << p.path;
            EXPECT_NE(run.err.find(p.said), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

TEST(TresselTagSource, PrintsATagThatBuildsBackToTheSameBytes) {
    ScratchFolder dir;
    // After C2 CF, 80 2B opens TsSensor. Its elements are a code, a length and a value: the
    // description 41 22 is A and a quote, which the source must escape. The ROM is stored lowest
    // byte first, A2 to D6, and printed the other way round. The first FF closes the sensor and
    // the second ParseData, so 12 lies behind the tag and needs the trailing line to survive the
    // round trip.
    const std::vector<unsigned char> image = {0xC2, 0xCF, 0x80, 0x2B, 0x03, 0x05, 0x02, 0x41, 0x22,
                                              0x02, 0x16, 0x01, 0x01, 0x34, 0x01, 0x08, 0xA2, 0x11,
                                              0x47, 0x00, 0x00, 0x00, 0x00, 0xD6, 0xFF, 0xFF, 0x12};
    Finished printed = RunChild(kTool, {"source", dir.WriteBytes("TAGD.0", image)});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, "// 27 bytes\n"
                           "ParseData {\n"
                           "    TsSensor {\n"
                           "        Description \"A\\\"\"\n"
                           "        AccessMethod 1\n"
                           "        TsNetAddress D6000000004711A2\n"
                           "    }\n"
                           "}\n"
                           "trailing 12\n");
    // The printed text is used unchanged, so the compiler must also accept the comment with the
    // byte count and the trailing line.
    const std::string source = dir.WriteBytes("back.tagsrc", Text(printed.out));
    Finished built = RunChild(kTool, {"build", source});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(ReadFile(dir.Path() + "/back.tagd"), image);
}

TEST(TresselTagSource, AnImageThatIsNoCompleteTagIsStatus1WithTheReason) {
    ScratchFolder dir;
    // The image ends right after TsCluster is opened by 80 2D. ParseData and TsCluster are both
    // unclosed, hence 2 groups.
    Finished run = RunChild(kTool, {"source", dir.WriteBytes("cut", {0xC2, 0xCF, 0x80, 0x2D})});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("2 group(s) still open"), std::string::npos) << run.err;
}

} // namespace
