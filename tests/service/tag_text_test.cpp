// A tag's text on a real run: a description with a character beyond ASCII goes from the tag
// source through the built tag, the program's history, its export, its reading line and its MQTT
// state and discovery payloads on a real broker, and back out of `tressel-tag source`, as it was
// written.
#include "tests/publish/test_broker.h"
#include "tests/publish/test_subscriber.h"
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <filesystem>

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

    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "#"));
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml",
                 "[mqtt]\nmonitor_id = \"demo\"\ndiscovery = true\n");
    const std::string history = folder.File("h.sqlite");
    const Finished run =
        RunToEnd(kSensor,
                 {"--headless", "--passes", "1", "--history", history, "--network", "network.toml",
                  "--mqtt", broker.Url()},
                 folder, {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(subscriber.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, 20000));
    // The office's state and its discovery config name the cave in UTF-8 JSON, and so pass the
    // documented schema's check, which reads them as UTF-8.
    const std::string officeKey = "44454D4F01-D6000000004711A2-temperature";
    const auto state = subscriber.On("tressel/demo/" + officeKey + "/state");
    const auto config =
        subscriber.On("homeassistant/sensor/tressel_demo/" + officeKey + "_temperature/config");
    ASSERT_EQ(state.size(), 1u);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_NE(state[0].payload.find("\"description\":\"" + kCave + "\""), std::string::npos)
        << state[0].payload;
    EXPECT_NE(config[0].payload.find("\"name\":\"" + kCave + "\""), std::string::npos)
        << config[0].payload;
    std::string lines;
    for (const ReceivedMessage& message : subscriber.Messages()) {
        EXPECT_EQ(message.payload.find("Cave \xC3\x83"), std::string::npos) << message.topic;
        EXPECT_EQ(message.payload.find("Cave \xE0"), std::string::npos) << message.topic;
        if (message.payload.empty()) {
            continue; // the clearing of a former key's topic
        }
        if (message.topic.find("/config") != std::string::npos) {
            lines += "config\t" + message.topic + "\t" + message.payload + "\n";
        } else if (message.topic.find("/state") != std::string::npos) {
            lines += "state\t" + message.topic + "\t" + message.payload + "\n";
        }
    }
    const std::string file = folder.Write("messages.tsv", lines);
    const Finished check = RunToEnd("/usr/bin/python3", {TRESSEL_HA_CHECK, file}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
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
