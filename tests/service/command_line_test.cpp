// tressel-sensor's command line, run for real: each option does what it says, options beat the
// environment, and mistakes get one line on stderr and exit status 2.
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kScenarios = TRESSEL_E2E_SCENARIOS;
// Reading lines that one pass over the demo network writes, one for each sensor.
constexpr std::size_t kDemoSensors = 11;

// Counts the non-empty lines without parsing them, so it holds only for output that consists of
// readings alone.
std::size_t ReadingCount(const std::string& out) {
    std::size_t n = 0;
    for (const std::string& line : Lines(out)) {
        n += line.empty() ? 0 : 1;
    }
    return n;
}

// Each case pairs arguments with a part of the expected message, enough to tell which check
// refused them.
TEST(CommandLine, MistakesGetOneLineAndExitStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Among the cases are values that start well but end badly (3x), an empty value after the
    // equals sign, which counts as none given, a value for an option that takes none, and options
    // that contradict each other.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"plant"}, "unexpected argument 'plant'"},
        {{"--passes"}, "--passes needs N"},
        {{"--passes", "0"}, "--passes takes a number"},
        {{"--passes", "3x"}, "--passes takes a number"},
        {{"--passes="}, "--passes needs N"},
        {{"--keep-days", "0"}, "--keep-days takes a number"},
        {{"--port", "1"}, "--port takes NUMBER,TYPE"},
        {{"--port", "a,9"}, "--port takes NUMBER,TYPE"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--history", "h.sqlite", "--no-history"}, "--history and --no-history exclude"},
        {{"--no-history", "--keep-days", "3"}, "--keep-days has no history"},
        {{"--tags", "/no/such/folder"}, "is not a folder"},
        {{"--convert", "fast"}, "--convert takes each or together"},
        {{"--convert"}, "--convert needs MODE"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        const Finished run = RunToEnd(kSensor, c.args, folder);
        EXPECT_EQ(run.status, 2) << c.err;
        // Exactly one line, so a usage text printed after the message would fail here.
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        // rfind with position 0 tests for a prefix: the message has to begin with the program's
        // name.
        EXPECT_EQ(run.err.rfind("tressel-sensor: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Standard output carries the readings, so a refused start leaves it empty for whoever
        // reads the pipe.
        EXPECT_TRUE(run.out.empty());
    }
}

// The [scan] table of tressel.toml: a bad one ends the program with its place; a good one runs.
TEST(CommandLine, ScanSettingsInTheConfigurationAreCheckedWithTheirPlace) {
    struct Case {
        const char* config;
        int status;
        const char* err;
    };
    // The places are line and column, counted from 1, and point at the value rather than the key.
    // In convert = "fast" the key, the blanks and the equals sign take 10 characters, so the value
    // is at 2:11; in scan = 3 it is at 1:8. The key with an escaped carriage return is written
    // back as an escape, which keeps the message on one line.
    const Case cases[] = {
        {"[scan]\nconvert = \"fast\"\n", 2,
         "config/tressel/tressel.toml:2:11: 'convert' must be \"each\" or \"together\""},
        {"[scan]\nspeed = 1\n", 2, "config/tressel/tressel.toml:2:9: unknown setting 'speed'"},
        {"[scan]\n\"a\\rb\" = 1\n", 2,
         "config/tressel/tressel.toml:2:10: unknown setting 'a\\rb'"},
        {"scan = 3\n", 2, "config/tressel/tressel.toml:1:8: 'scan' must be a table"},
        {"[scan]\nconvert = \"together\"\n", 0, ""},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that no settings carry over from the one before.
        ScratchFolder folder;
        std::filesystem::create_directories(folder.File("config/tressel"));
        folder.Write("config/tressel/tressel.toml", c.config);
        // A copy, since the shared list must stay as it is for the other tests.
        std::vector<std::string> environment = kVirtualClock;
        environment.push_back("XDG_CONFIG_HOME=" + folder.File("config"));
        const Finished run =
            RunToEnd(kSensor, {"--headless", "--passes", "1", "--no-history"}, folder, environment);
        EXPECT_EQ(run.status, c.status) << c.config << run.err;
        if (c.status != 0) {
            EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        } else {
            // The accepted setting has to work as well: converting together still yields a reading
            // from every demo sensor.
            EXPECT_EQ(ReadingCount(run.out), kDemoSensors) << run.out;
        }
    }
}

TEST(CommandLine, HelpListsEveryOptionAndVersionSaysWhichProgram) {
    ScratchFolder folder;
    const Finished help = RunToEnd(kSensor, {"--help"}, folder);
    EXPECT_EQ(help.status, 0);
    // Options that take a value are looked for with their placeholder, so the help must show both.
    for (const char* option :
         {"--help", "--version", "--network FILE", "--port NUMBER,TYPE", "--tags DIR", "--passes N",
          "--history FILE", "--no-history", "--keep-days N", "--headless", "--convert MODE"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Finished version = RunToEnd(kSensor, {"--version"}, folder);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tressel-sensor 1.00\n");
}

TEST(CommandLine, OptionsBeatTheEnvironment) {
    ScratchFolder folder;
    // Every run below gets this same environment, and differs only in its options. Any variable
    // that won over its option would change the exit status or the number of lines.
    std::vector<std::string> env = kVirtualClock;
    env.push_back("TRESSEL_PASSES=5");
    env.push_back("ZOLT_PORT=1,5"); // no sub-driver: the start-up would fail
    env.push_back("ZOLT_NETWORK=" + kScenarios + "/vanished_sensor/network.toml");
    const Finished run = RunToEnd(
        kSensor, {"--headless", "--no-history", "--passes=1", "--port", "1,9", "--network", ""},
        folder, env);
    // An empty value is no value.
    EXPECT_EQ(run.status, 2);
    // The same command without the empty --network. Status 0 shows that port 1,9 beat 1,5, and two
    // lines are one pass over two sensors, so --passes=1 beat the five passes of the environment.
    const Finished good = RunToEnd(
        kSensor, {"--headless", "--no-history", "--passes=1", "--port", "1,9"}, folder, env);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(ReadingCount(good.out), 2u) << good.out; // the environment's network: two sensors
    // Now --network is given as well: 11 lines instead of 2 show that it replaced the
    // environment's network.
    const Finished demo =
        RunToEnd(kSensor,
                 {"--headless", "--no-history", "--passes", "1", "--port", "1,9", "--network",
                  std::string(TRESSEL_BUILT_DEMO_DIR) + "/network.toml"},
                 folder, env);
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(ReadingCount(demo.out), kDemoSensors);
}

TEST(CommandLine, TagsHistoryAndNoHistoryChooseTheirPlaces) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.File("tags"));
    std::filesystem::copy_file(std::string(TRESSEL_SOURCE_DIR) +
                                   "/examples/tags/sample-cluster.tagd",
                               folder.File("tags/TAGD.0"));
    // This run has to come first: the check that no history was stored means something only while
    // no other run has made the default store in this folder. The relative tags path is found
    // inside the scratch folder.
    const Finished tags =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--tags", "tags", "--no-history"}, folder,
                 kVirtualClock);
    EXPECT_EQ(tags.status, 0) << tags.err;
    // The copied file's name in the message shows that the folder given was the one read.
    EXPECT_NE(tags.err.find("File 'TAGD.0' opened to read."), std::string::npos) << tags.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("data/tressel/history.sqlite")));

    // With neither --history nor --no-history the store is made at its default place; --keep-days
    // is accepted there, while together with --no-history it is a mistake.
    const Finished byDefault = RunToEnd(
        kSensor, {"--headless", "--passes", "1", "--keep-days", "7"}, folder, kVirtualClock);
    EXPECT_EQ(byDefault.status, 0) << byDefault.err;
    EXPECT_TRUE(std::filesystem::exists(folder.File("data/tressel/history.sqlite")));

    // The test does not create the folder kept, so the program has to make it. The default store
    // already exists by now, so only the named one can be checked.
    const Finished named =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--history", "kept/h.sqlite"}, folder,
                 kVirtualClock);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(std::filesystem::exists(folder.File("kept/h.sqlite")));
}

TEST(CommandLine, WindowsStillNeedADisplayAndHeadlessDoesNot) {
    ScratchFolder folder;
    // The child's environment has no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
    const Finished windows = RunToEnd(kSensor, {"--passes", "1"}, folder, kVirtualClock);
    // Status 1 is a start that failed; the mistakes on the command line above give 2.
    EXPECT_EQ(windows.status, 1);
    // The same environment without a display, so --headless is what makes the difference.
    const Finished headless =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--no-history"}, folder, kVirtualClock);
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(ReadingCount(headless.out), kDemoSensors);
}

} // namespace
