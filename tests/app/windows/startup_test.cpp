// Start-up: the port, header and network checks fail one, two or all three ways; each failure
// shows its box in turn, start-up still loads the local tags and starts the timer, and the
// program then ends. In-process through the main window, and as the real program, which also
// meets settings and files that are wrong and runs on a network as full as it can be.
#include "app_fixture.h"

#include "app/program/display_check.h"
#include "app/program/tag_table.h"
#include "bus/bus_globals.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "tests/support/child_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using StartupTest = AppTest;

const std::string kPortBox = "ERROR, Could not read the default PortNum and PortType!";
const std::string kVersionBox = "ERROR, Could not read the Puckle-ZOLT Version strings!";
const std::string kNetBox = "Tressel Net not successfuly setup, end program.";

struct FailureCase {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> boxes;
};

std::vector<FailureCase> FailureCases() {
    return {
        {"shorted bus", [] { SimSetBusShorted(1); }, {kNetBox}},
        {"port not available",
         [] {
             setenv("ZOLT_PORT", "2,9", 1);
             SimSetPortAvailable(2, 0);
         },
         {kNetBox}},
        {"Esc pressed", [] { OsPressKey(); }, {kNetBox}},
        {"no sub-driver for the port type",
         [] { setenv("ZOLT_PORT", "1,5", 1); },
         {kVersionBox, kNetBox}},
        {"port setting unreadable",
         [] {
             setenv("ZOLT_PORT", "one,nine", 1);
             PortNum = 0; // as at program start, and never read
             PortType = 0;
         },
         {kPortBox, kVersionBox, kNetBox}},
    };
}

TEST_F(StartupTest, EachFailedCheckShowsItsBoxAndStartUpStillRunsToItsEnd) {
    for (const FailureCase& c : FailureCases()) {
        TearDown();
        SetUp();
        WriteLocalFile("TAGD.0", ClusterTag({0x31}, 1));
        c.arrange();
        Form().show();

        std::vector<std::string> shown;
        for (const RecordedBox& box : boxes) {
            EXPECT_EQ(box.caption, "Tressel Sensor Application") << c.name;
            EXPECT_EQ(box.icon, BoxIcon::Warning) << c.name;
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, c.boxes) << c.name;
        EXPECT_TRUE(Terminate().Requested()) << c.name;
        EXPECT_EQ(Form().Tags().TagCount(), 1) << c.name;
        EXPECT_TRUE(Part<QTimer>(Form(), "ScanTimer")->isActive()) << c.name;
        EXPECT_NE(MainText().find("At least one valid local TAG file found."), std::string::npos)
            << c.name;
    }
}

TEST_F(StartupTest, BoxesComeInTheOrderOfTheSteps) {
    setenv("ZOLT_PORT", "9", 1);
    PortNum = 0; // as at program start: the port settings are never read
    PortType = 0;
    Form().show();
    // Each box stands right after the output of the step that failed.
    std::vector<std::string> lines;
    for (const std::string& line : TranscriptLines()) {
        if (line.rfind("box ", 0) == 0 || line.rfind("main 2 Port", 0) == 0 ||
            line.rfind("main 2 Sub-driver", 0) == 0 || line.rfind("main 2 Aborting", 0) == 0 ||
            line.rfind("main 0 Aquire", 0) == 0) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "box Tressel Sensor Application: " + kPortBox,
                         "main 2 Port number: 0    Port type: 0",
                         "main 2 Sub-driver version, Type0:No Hardware Driver for this type found!",
                         "box Tressel Sensor Application: " + kVersionBox,
                         "main 0 Aquire a session --> ",
                         "main 2 Aborting script due to non-recoverable error",
                         "box Tressel Sensor Application: " + kNetBox,
                     }));
}

TEST_F(StartupTest, HeaderWithoutSubDriverEndsAtItsExclamationMark) {
    setenv("ZOLT_PORT", "1,5", 1);
    Form().show();
    const std::string text = MainText();
    const std::string header = "Port number: 1    Port type: 5\n"
                               "Main driver version: ZOLT bus driver 1.0 (simulated network)\n"
                               "Sub-driver version, Type5:No Hardware Driver for this type found!\n"
                               "Aborting script due to non-recoverable error";
    EXPECT_NE(text.find(header), std::string::npos) << text;
}

// --- The real program -------------------------------------------------------------------------

class ProgramTest : public AppTest {
  protected:
    // Runs tressel-sensor headless in the working directory, boxes answered at once, on the
    // virtual clock, with its port locks in the working directory.
    // Settings in `set` come last and win.
    Finished Run(const std::vector<std::string>& set) {
        std::vector<std::string> all = {
            "QT_QPA_PLATFORM=offscreen", "TRESSEL_AUTO_OK=1", "TRESSEL_VIRTUAL_CLOCK=1",
            "TRESSEL_TRANSCRIPT=" + ChildTranscript(), "XDG_RUNTIME_DIR=" + WorkDir()};
        all.insert(all.end(), set.begin(), set.end());
        return RunInWorkDir(all, {"ZOLT_PORT", "ZOLT_NETWORK", "TRESSEL_PASSES"});
    }
    // Runs tressel-sensor with no arguments in the working directory, on this process's
    // environment less `unset`, plus `set`.
    Finished RunInWorkDir(const std::vector<std::string>& set,
                          const std::vector<std::string>& unset) const {
        ChildSetup setup;
        setup.workDir = WorkDir();
        setup.unset = unset;
        // The program keeps a history and its settings (alarms, window places) by default: in
        // the work folder, never the user's home.
        setup.set = {"XDG_DATA_HOME=" + WorkDir(), "XDG_CONFIG_HOME=" + WorkDir()};
        setup.set.insert(setup.set.end(), set.begin(), set.end());
        return RunChild(TRESSEL_SENSOR_PATH, setup);
    }
    std::string ChildTranscript() const { return WorkDir() + "/child-transcript.txt"; }
    std::vector<std::string> ChildLines(const std::string& prefix) const {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(ChildTranscript());
        std::vector<std::string> found;
        for (const std::string& line : SplitLines(std::string(bytes.begin(), bytes.end()))) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
    std::string WriteNetwork(const std::string& toml) const {
        const std::string path = WorkDir() + "/network.toml";
        WriteLocalFile("network.toml", std::vector<std::uint8_t>(toml.begin(), toml.end()));
        return path;
    }
};

TEST_F(ProgramTest, FailedStartUpShowsItsBoxesLoadsLocalTagsAndEndsWithExitCodeOne) {
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::string network; // empty: the demo network
        std::vector<std::string> boxes;
    };
    const std::string kDevice = "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n";
    const Case cases[] = {
        {"shorted bus", {}, "[bus]\nshorted = true\n" + kDevice, {kNetBox}},
        {"port not available",
         {"ZOLT_PORT=2,9"},
         "[bus]\nunavailable_ports = [2]\n" + kDevice,
         {kNetBox}},
        {"no sub-driver", {"ZOLT_PORT=1,5"}, "", {kVersionBox, kNetBox}},
        {"port setting unreadable", {"ZOLT_PORT=1;9"}, "", {kPortBox, kVersionBox, kNetBox}},
    };
    WriteLocalFile("TAGD.0", ClusterTag({0x31}, 1));
    for (const Case& c : cases) {
        std::vector<std::string> set = c.set;
        if (!c.network.empty()) {
            set.push_back("ZOLT_NETWORK=" + WriteNetwork(c.network));
        }
        const Finished run = Run(set);
        ASSERT_FALSE(run.timedOut) << c.name;
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err; // a failure, not a success

        std::vector<std::string> expected;
        for (const std::string& box : c.boxes) {
            expected.push_back("box Tressel Sensor Application: " + box);
        }
        EXPECT_EQ(ChildLines("box "), expected) << c.name;
        EXPECT_EQ(ChildLines("main 2 At least one valid local TAG file found.").size(), 1u)
            << c.name;
        // It ended before the scan cycle's first tick.
        EXPECT_TRUE(ChildLines("endpass").empty()) << c.name;
        EXPECT_TRUE(ChildLines("main 0 Read tag and next device").empty()) << c.name;
    }
}

TEST_F(ProgramTest, RunsTheRequestedPassesOnTheDemoNetworkAndEnds) {
    WriteLocalFile("TAGD.0", ClusterTag({0x31}, 1));
    const Finished run = Run({"TRESSEL_PASSES=2"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ChildLines("box ").empty());
    // The local tag is tag 0; the demo network's tag is found in the first pass and is tag 1.
    EXPECT_EQ(ChildLines("endpass "), (std::vector<std::string>{"endpass tag0", "endpass tag1",
                                                                "endpass tag0", "endpass tag1"}));
    // The group handlers are bound: the sensors of the demo cluster report.
    const std::vector<std::string> results = ChildLines("tag1 2       RESULT: (temperature)");
    ASSERT_FALSE(results.empty());
    EXPECT_NE(results[0].find("21.5 Celcius"), std::string::npos) << results[0];
    const std::vector<std::string> headings = ChildLines("tag1 2  Cluster ID");
    ASSERT_EQ(headings.size(), 1u); // the second pass knows the demo cluster's id
    EXPECT_EQ(
        headings[0].rfind("tag1 2  Cluster ID: 44454D4F01  Cluster Rev: 1  Time: 03/01/2024", 0),
        0u);
}

TEST_F(ProgramTest, ASignalToEndSavesTheWindowPlacesAsExitDoes) {
    // On the real clock: runs on the virtual clock leave no places behind.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string config = WorkDir() + "/config-" + std::to_string(signal);
        std::remove(ChildTranscript().c_str());
        ChildSetup setup;
        setup.workDir = WorkDir();
        setup.unset = {"ZOLT_PORT", "ZOLT_NETWORK", "TRESSEL_PASSES", "TRESSEL_VIRTUAL_CLOCK"};
        setup.set = {"QT_QPA_PLATFORM=offscreen",
                     "TRESSEL_AUTO_OK=1",
                     "TRESSEL_TRANSCRIPT=" + ChildTranscript(),
                     "XDG_RUNTIME_DIR=" + WorkDir(),
                     "XDG_DATA_HOME=" + WorkDir(),
                     "XDG_CONFIG_HOME=" + config};
        ChildProcess child(TRESSEL_SENSOR_PATH, setup);
        ASSERT_TRUE(child.Started());
        for (int wait = 0; wait < 300 && ChildLines("endpass ").empty(); ++wait) {
            usleep(100'000);
        }
        ASSERT_FALSE(ChildLines("endpass ").empty()) << "no pass in 30 s";
        child.Signal(signal);
        const Finished run = child.Wait(30);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::uint8_t> saved =
            ReadFileBytes(config + "/tressel/tressel-sensor.conf");
        const std::string text(saved.begin(), saved.end());
        EXPECT_NE(text.find("[mainWindow]"), std::string::npos) << text;
        EXPECT_NE(text.find("[readingsWindow]"), std::string::npos) << text;
    }
}

TEST_F(ProgramTest, NumbersKeepTheirFullStopInACommaLocale) {
    // A German locale, built into the work folder so the machine's own locales do not matter.
    const std::string locales = WorkDir() + "/locales";
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(("mkdir -p '" + locales + "' && " + build).c_str()), 0)
        << "localedef (package locales) is needed";
    const Finished run =
        Run({"TRESSEL_PASSES=1", "LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> office = ChildLines("tag0 2       RESULT: (temperature)  21");
    ASSERT_FALSE(office.empty());
    EXPECT_EQ(office[0], "tag0 2       RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet");
}

TEST_F(ProgramTest, WithoutAnyDisplayItSaysHowToRunHeadless) {
    const Finished run =
        RunInWorkDir({}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TRESSEL_TRANSCRIPT"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kNoDisplayMessage);
}

TEST_F(ProgramTest, BadSwitchValuesAreReportedAndIgnored) {
    // On the real clock then: a network without tags keeps the one pass short.
    const Finished run = Run({"TRESSEL_PASSES=1", "TRESSEL_VIRTUAL_CLOCK=yes",
                              "ZOLT_NETWORK=" + WriteNetwork(kNetworkWithoutTags)});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("TRESSEL_VIRTUAL_CLOCK must be 1 or 0"), std::string::npos) << run.err;
}

// --- Settings and files that are wrong --------------------------------------------------------

// The upper-case hex of `bytes`, for a network file.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

// The lines of `err` the program and its driver wrote (the offscreen platform adds its own).
std::vector<std::string> ProgramErrorLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(err)) {
        if (line.rfind("tressel-sensor: ", 0) == 0 || line.rfind("zolt: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The distinct tag windows whose passes ended.
std::vector<std::string> TagWindowsOf(const std::vector<std::string>& endpassLines) {
    std::vector<std::string> windows = endpassLines;
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

TEST_F(ProgramTest, AMeaninglessPassCountIsBadUsageNotAnEndlessRun) {
    const std::string network = WriteNetwork(kNetworkWithoutTags);
    for (const char* passes : {"0", "-1", "abc", "99999999999", "3x", ""}) {
        const Finished run =
            Run({std::string("TRESSEL_PASSES=") + passes, "ZOLT_NETWORK=" + network});
        ASSERT_FALSE(run.timedOut) << "'" << passes << "'";
        EXPECT_EQ(run.status, 2) << "'" << passes << "'";
        EXPECT_EQ(run.err, "tressel-sensor: TRESSEL_PASSES takes a number of passes from 1 to "
                           "1000000000 (see --help)\n")
            << "'" << passes << "'";
    }
}

TEST_F(ProgramTest, ATranscriptThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
    const Finished run = Run({"TRESSEL_PASSES=2", "TRESSEL_TRANSCRIPT=/dev/full",
                              "ZOLT_NETWORK=" + WriteNetwork(kNetworkWithoutTags)});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        ProgramErrorLines(run.err),
        std::vector<std::string>{
            "tressel-sensor: cannot write the transcript /dev/full: No space left on device"});
}

// A FIFO blocks whoever reads it until a writer comes, which none does here: each place the
// program reads a file from refuses it unread with one line on stderr.
TEST_F(ProgramTest, AFifoInPlaceOfAFileIsRefusedUnread) {
    struct Case {
        const char* place;
        std::string fifo;    // made with mkfifo in the working directory
        std::string network; // network file text; empty: ZOLT_NETWORK is the FIFO itself
        int status;
        std::string err; // the program's first line on stderr, the one that names the FIFO
    };
    const Case cases[] = {
        {"the network file", "net.fifo", "", 1,
         "zolt: network not loaded: cannot read the network file " + WorkDir() +
             "/net.fifo: not a regular file"},
        {"a tag image named in the network file", "tag.fifo",
         "[[device]]\nrom = \"1E000000000010A1\"\nkind = \"memory\"\n"
         "[[device.file]]\nname = \"TAGD\"\npath = \"tag.fifo\"\n",
         1,
         "zolt: network not loaded: " + WorkDir() +
             "/network.toml:6:8: cannot read the file 'tag.fifo': not a regular file"},
        {"a local tag file", "TAGD.0", kNetworkWithoutTags, 0,
         "tressel-sensor: TAGD.0 is not a regular file; it is passed over."},
    };
    for (const Case& c : cases) {
        const std::string fifo = WorkDir() + "/" + c.fifo;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << c.place;
        const std::string network = c.network.empty() ? fifo : WriteNetwork(c.network);
        const Finished run = Run({"TRESSEL_PASSES=1", "ZOLT_NETWORK=" + network});
        ASSERT_FALSE(run.timedOut) << c.place;
        EXPECT_EQ(run.status, c.status) << c.place << ": " << run.err;
        const std::vector<std::string> lines = ProgramErrorLines(run.err);
        ASSERT_FALSE(lines.empty()) << c.place;
        EXPECT_EQ(lines[0], c.err) << c.place;
        // Then only the failed start's box, answered at once.
        EXPECT_EQ(lines.size(), c.status == 0 ? 1u : 2u) << c.place << ": " << run.err;
        EXPECT_TRUE(ChildLines("main 2 File '").empty()) << c.place; // nothing was opened
        ASSERT_EQ(unlink(fifo.c_str()), 0) << c.place;
    }
}

// The list of devices met has room for all a network can hold: a tag on the last of them is
// read once, not again at every pass as a new tag.
TEST_F(ProgramTest, ATagOnTheLastDeviceOfAFullNetworkIsAddedOnce) {
    std::string toml;
    char rom[17];
    for (int i = 1; i < kZoltMaxNetworkDevices; ++i) {
        std::snprintf(rom, sizeof rom, "%014X14", i);
        toml += "[[device]]\nrom = \"" + std::string(rom) + "\"\nkind = \"memory\"\n";
    }
    // Searched last: the bits after its family byte are all 1.
    toml += "[[device]]\nrom = \"00000000FFFFFF14\"\nkind = \"memory\"\n"
            "[[device.file]]\nname = \"TAGD\"\nhex = \"" +
            Hex(ClusterTag({0x31}, 1)) + "\"\n";
    const Finished run = Run({"TRESSEL_PASSES=4", "ZOLT_NETWORK=" + WriteNetwork(toml)});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TagWindowsOf(ChildLines("endpass ")), std::vector<std::string>{"endpass tag0"});
    EXPECT_EQ(ChildLines("main 2 Tag is valid.").size(), 1u);
}

} // namespace
