// A tag's text on a real run: a description with a character beyond ASCII goes from the tag
// source through the built tag, the program's history, its export and its reading line, and back
// out of `tressel-tag source`, as it was written.
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;
const std::string kTagTool = TRESSEL_TAG_PATH;
const std::string kDemoSource = std::string(TRESSEL_SOURCE_DIR) + "/examples/demo";
const std::string kCave = "Cave \xC3\xA0 vin"; // UTF-8, as the source file holds it

TEST(TagText, ALatin1DescriptionRoundTripsThroughBuildHistoryExportAndSource) {
    ScratchFolder folder;
    std::string source = ReadWholeFile(kDemoSource + "/plant_room.tagsrc");
    const std::string office = "Description \"Office\"";
    ASSERT_NE(source.find(office), std::string::npos);
    source.replace(source.find(office), office.size(), "Description \"" + kCave + "\"");
    folder.Write("network.toml", ReadWholeFile(kDemoSource + "/network.toml"));
    folder.Write("plant_room.tagsrc", source);
    const Finished built = RunToEnd(kTagTool, {"build", "plant_room.tagsrc"}, folder);
    ASSERT_EQ(built.status, 0) << built.err;
    // The tag holds the one Latin-1 byte.
    EXPECT_NE(ReadWholeFile(folder.File("plant_room.tagd")).find("Cave \xE0 vin"),
              std::string::npos);

    const Finished back = RunToEnd(kTagTool, {"source", "plant_room.tagd"}, folder);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("Description \"" + kCave + "\""), std::string::npos) << back.out;

    const std::string history = folder.File("h.sqlite");
    const Finished run = RunToEnd(
        kSensor, {"--headless", "--passes", "1", "--history", history, "--network", "network.toml"},
        folder, kVirtualClock);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("description=\"" + kCave + "\""), std::string::npos) << run.out;
    for (const char* format : {"jsonl", "csv"}) {
        const Finished exported =
            RunToEnd(kHistoryTool, {"--history", history, "export", "--format", format}, folder);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_NE(exported.out.find(kCave), std::string::npos) << format;
        EXPECT_EQ(exported.out.find("Cave \xC3\x83"), std::string::npos) << "read as UTF-8 twice";
    }
}

} // namespace
