// The program over a serial port: `tressel-bus serve-serial` plays the adapter with a network
// behind it, the program reads it with the tag as a local file, and its readings are the ones
// the simulated port gives on the same network.
#include "program_run.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kExample = TRESSEL_WALK_THROUGH_DIR;
const std::string kDemo = TRESSEL_DEMO_DIR;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The adapter, from its start until the object goes.
class ServedAdapter {
  public:
    ServedAdapter(const std::string& network, const std::string& workDir, const std::string& link) {
        ChildSetup setup;
        setup.args = {"serve-serial", network, "--link", link};
        setup.workDir = workDir; // the network's tag image paths are relative to it
        process_ = std::make_unique<ChildProcess>(TRESSEL_BUS_PATH, setup);
        for (int i = 0; i < 500 && process_->OutSoFar().find('\n') == std::string::npos; ++i) {
            usleep(10000);
        }
    }
    ~ServedAdapter() {
        process_->Signal(SIGTERM);
        process_->Wait(10);
    }
    bool Ready() const { return process_->OutSoFar().find('\n') != std::string::npos; }

  private:
    std::unique_ptr<ChildProcess> process_;
};

// The lines of the tag's pane (its heading, each sensor and its RESULT), without the clock's:
// the time of each pass, and the values of the devices that change with time (a schedule, a
// counter), read at moments that differ between two runs on the real clock. The script steps'
// status lines are left out, since they show those values too.
std::vector<std::string> Readings(const std::string& transcript,
                                  const std::set<std::string>& changingWithTime) {
    std::vector<std::string> lines;
    std::istringstream in(transcript);
    std::string description;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tag", 0) != 0 || line.find(" 2 ") != 4 ||
            line.find("Time:") != std::string::npos ||
            line.find("SecondsSince1970:") != std::string::npos) {
            continue;
        }
        const std::size_t said = line.find("Description:  ");
        if (said != std::string::npos) {
            description = line.substr(said + 14);
        }
        const std::size_t result = line.find("RESULT: (");
        if (result != std::string::npos && changingWithTime.count(description) != 0) {
            line = line.substr(0, line.find(')', result) + 1);
        }
        lines.push_back(line);
    }
    return lines;
}

ProgramSetup OverSerial(const std::string& link, ProgramSetup setup) {
    setup.network.clear(); // the adapter has it
    setup.environment = {"ZOLT_SERIAL=" + link, "ZOLT_PORT=1,6", "TRESSEL_VIRTUAL_CLOCK=0"};
    return setup;
}

TEST(SerialPortRun, WalkThroughReadsTheSameOverTheSerialPort) {
    ScratchFolder dir;
    const std::string tag = dir.File("TAGD.0");
    const Finished built =
        RunChild(TRESSEL_TAG_PATH, {"build", kExample + "/home.tagsrc", "-o", tag});
    ASSERT_EQ(built.status, 0) << built.err;

    ProgramSetup setup;
    setup.network = kExample + "/home.toml";
    setup.localFiles = {{"TAGD.0", ReadFile(tag)}};
    setup.passes = 2;
    const ProgramRun direct = RunProgram(TRESSEL_SENSOR_PATH, setup);
    ASSERT_EQ(direct.status, 0) << direct.err;

    const ServedAdapter adapter(setup.network, kExample, dir.File("ttySIM"));
    ASSERT_TRUE(adapter.Ready());
    const ProgramRun serial =
        RunProgram(TRESSEL_SENSOR_PATH, OverSerial(dir.File("ttySIM"), setup));
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_NE(serial.transcript.find("Port type: 6"), std::string::npos);
    EXPECT_EQ(Readings(serial.transcript, {}), Readings(direct.transcript, {}));
    EXPECT_NE(serial.transcript.find("RESULT: (temperature)  11.0 Celcius"), std::string::npos);
}

TEST(SerialPortRun, DemoReadsTheSameWithItsTagAsALocalFile) {
    ScratchFolder dir;
    ProgramSetup setup;
    setup.passes = 1;
    setup.environment = {"TRESSEL_VIRTUAL_CLOCK=0"};
    const ProgramRun direct = RunProgram(TRESSEL_SENSOR_PATH, setup); // the tag on its device
    ASSERT_EQ(direct.status, 0) << direct.err;

    const ServedAdapter adapter(kDemo + "/network.toml", kDemo, dir.File("ttySIM"));
    ASSERT_TRUE(adapter.Ready());
    ProgramSetup local = setup;
    local.localFiles = {{"TAGD.0", ReadFile(kDemo + "/plant_room.tagd")}};
    const ProgramRun serial =
        RunProgram(TRESSEL_SENSOR_PATH, OverSerial(dir.File("ttySIM"), local));
    ASSERT_EQ(serial.status, 0) << serial.err;
    const std::set<std::string> changing = {"Outdoor (a day per hour)", "Pump speed",
                                            "Pump revolutions"};
    const std::vector<std::string> readings = Readings(direct.transcript, changing);
    EXPECT_GT(readings.size(), 60u);
    EXPECT_EQ(Readings(serial.transcript, changing), readings);
}

} // namespace

namespace {

// Waits (bounded) until `text` is in what the child printed after `from`; its place, or npos.
std::size_t AwaitOutput(const ChildProcess& child, const std::string& text, std::size_t from) {
    for (int i = 0; i < 3000; ++i) {
        const std::size_t at = child.OutSoFar().find(text, from);
        if (at != std::string::npos) {
            return at;
        }
        usleep(10000);
    }
    return std::string::npos;
}

TEST(SerialPortRun, AnAdapterPulledOutFailsThePassesAndScanningResumesWhenItIsBack) {
    ScratchFolder dir;
    const std::string tag = dir.File("TAGD.0");
    ASSERT_EQ(RunChild(TRESSEL_TAG_PATH, {"build", kExample + "/home.tagsrc", "-o", tag}).status,
              0);
    const std::string link = dir.File("ttySIM");
    auto adapter = std::make_unique<ServedAdapter>(kExample + "/home.toml", kExample, link);
    ASSERT_TRUE(adapter->Ready());

    ChildSetup setup;
    setup.args = {"--headless", "--no-history", "--passes", "10", "--serial", link};
    setup.workDir = dir.Path();
    setup.unset = {"ZOLT_PORT", "ZOLT_SERIAL", "ZOLT_NETWORK", "TRESSEL_VIRTUAL_CLOCK"};
    setup.set = {"XDG_RUNTIME_DIR=" + dir.Path(), "XDG_DATA_HOME=" + dir.Path(),
                 "XDG_CONFIG_HOME=" + dir.Path(), "QT_QPA_PLATFORM=offscreen"};
    ChildProcess program(TRESSEL_SENSOR_PATH, setup);
    const std::string read = "temperature 20.5 °C ok description=\"Living room\"";
    const std::size_t first = AwaitOutput(program, read, 0);
    ASSERT_NE(first, std::string::npos) << program.OutSoFar();

    adapter.reset(); // pulled out: the device file goes with it
    const std::size_t failed = AwaitOutput(program, " failed description=", first);
    ASSERT_NE(failed, std::string::npos) << program.OutSoFar();

    adapter = std::make_unique<ServedAdapter>(kExample + "/home.toml", kExample, link);
    ASSERT_TRUE(adapter->Ready());
    EXPECT_NE(AwaitOutput(program, read, failed), std::string::npos) << program.OutSoFar();
    const Finished run = program.Wait(120);
    EXPECT_EQ(run.status, 0);
    // Said once, not at every pass: pulled out between two sessions, the port cannot be
    // opened; during one, it went away first.
    const std::string gone = "zolt: cannot open the serial port " + link;
    const std::size_t said = run.err.find(gone);
    EXPECT_NE(said, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(gone, said + 1), std::string::npos) << run.err;
    // The failed readings say why.
    const std::string failedLine = run.out.substr(failed, run.out.find('\n', failed) - failed);
    EXPECT_EQ(failedLine.find("reason=\"\""), std::string::npos) << failedLine;
}

} // namespace
