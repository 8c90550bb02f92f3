// tressel-sensor --check-config run for real beside a start on the same files: it refuses what the
// start refuses, with the very line the start writes, and otherwise names the files it read and
// touches neither the bus nor the history store. A typo in a table's name ends a start.
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;

// Describes what to put in the settings folder for one case. A null pointer means that the file is
// not written, so a case names only what it needs and the default is an empty folder.
struct Files {
    const char* tressel = nullptr; // tressel.toml; "$DIR" stands for the scratch folder
    const char* alarms = nullptr;
    // Puts a folder where tressel.toml belongs: the path exists but cannot be read as a file. Not
    // to be combined with tressel, since a folder cannot be created over a file of that name.
    bool tresselIsFolder = false;
};

// The settings files in `folder`/config/tressel, and the environment that points there.
std::vector<std::string> Place(const ScratchFolder& folder, const Files& files) {
    // Made even when no file follows, so the settings folder itself always exists.
    std::filesystem::create_directories(folder.File("config/tressel"));
    if (files.tressel != nullptr) {
        std::string text = files.tressel;
        // Replaces each $DIR in turn. For a scratch folder /tmp/x, "$DIR/no-token" becomes
        // "/tmp/x/no-token" and the search goes on at "/no-token".
        for (std::size_t at = text.find("$DIR"); at != std::string::npos;
             at = text.find("$DIR", at)) {
            text.replace(at, 4, folder.Path());
            // Steps over the inserted path; searching from the same place would never end if the
            // path itself held $DIR.
            at += folder.Path().size();
        }
        folder.Write("config/tressel/tressel.toml", text);
    }
    if (files.tresselIsFolder) {
        std::filesystem::create_directories(folder.File("config/tressel/tressel.toml"));
    }
    if (files.alarms != nullptr) {
        folder.Write("config/tressel/alarms.toml", files.alarms);
    }
    // Starts from the virtual clock's variables, so the runs that use this environment share that
    // clock.
    std::vector<std::string> environment = kVirtualClock;
    environment.push_back("XDG_CONFIG_HOME=" + folder.File("config"));
    return environment;
}

// Each case runs the program twice on the same files and environment, once as a start and once as
// a check, and compares the two error outputs. The table's own text only identifies the refusal;
// that the lines are equal is tested between the two runs, so a change of wording in just one of
// them fails.
TEST(ConfigCheck, RefusesWhatTheStartRefusesWithTheSameLine) {
    struct Case {
        Files files;
        std::vector<std::string> args; // given to both runs
        int startStatus;               // the alarms are refused, and the start goes on without
        const char* line;              // a part of the one refusal
    };
    // In tressel.toml an unknown setting is placed at its value: max_conections and its equals
    // sign take 17 characters, which gives 3:18. In alarms.toml an unknown key is placed at the
    // key itself, hence 3:1 for hysterisis and 1:3 for alarms, after the two brackets. For the
    // unclosed [http only the line is matched, which leaves the column and the wording open.
    const Case cases[] = {
        {{.tressel = "[mqt]\nurl = \"mqtt://127.0.0.1:1\"\n"},
         {},
         2,
         "tressel.toml:1:1: unknown table [mqt] (did you mean [mqtt]?)"},
        {{.tressel = "[http]\nlisten = \"127.0.0.1:0\"\nmax_conections = 3\n"},
         {},
         2,
         "tressel.toml:3:18: unknown setting 'max_conections' in [http] (did you mean "
         "'max_connections'?)"},
        {{.tressel = "url = \"mqtt://127.0.0.1:1\"\n"},
         {},
         2,
         "tressel.toml:1:7: unknown setting 'url' outside any table"},
        {{.tressel = "[scan]\nconvert = \"fast\"\n"},
         {},
         2,
         "tressel.toml:2:11: 'convert' must be \"each\" or \"together\""},
        {{.tressel = "[mqtt]\nqos = 3\n"}, {}, 2, "tressel.toml:2:7: 'qos' must be a whole number"},
        {{.tressel = "[log]\nformat = \"xml\"\n"},
         {},
         2,
         "tressel.toml:2:10: 'format' must be \"text\" or \"json\""},
        {{.tressel = "[notifications]\ndesktop = \"no\"\n"},
         {},
         2,
         "tressel.toml:2:11: 'desktop' must be true or false"},
        {{.tressel = "[notification]\ndesktop = false\n"},
         {},
         2,
         "unknown table [notification] (did you mean [notifications]?)"},
        {{.tressel = "[http\n"}, {}, 2, "tressel.toml:1:"},
        {{.tresselIsFolder = true}, {}, 2, "tressel.toml: cannot be used"},
        // What the outputs read as they start: the token and password files, the command line.
        {{.tressel = "[http]\nlisten = \"0.0.0.0:0\"\n"},
         {},
         2,
         "http: listening on 0.0.0.0 needs a bearer token"},
        {{.tressel = "[http]\nlisten = \"127.0.0.1:0\"\ntoken_file = \"$DIR/no-token\"\n"},
         {},
         2,
         "http: token_file: cannot read"},
        {{.tressel =
              "[mqtt]\nurl = \"mqtt://u@127.0.0.1:1\"\npassword_file = \"$DIR/no-password\"\n"},
         {},
         2,
         "mqtt: password_file: cannot read"},
        // A file named with a line end in it: still one line, the line end written as an escape.
        {{.tressel = "[http]\nlisten = \"127.0.0.1:0\"\ntoken_file = \"$DIR/no\\ntoken\"\n"},
         {},
         2,
         "/no\\ntoken"},
        {{.tressel =
              "[mqtt]\nurl = \"mqtt://u@127.0.0.1:1\"\npassword_file = \"$DIR/no\\rpassword\"\n"},
         {},
         2,
         "/no\\rpassword"},
        {{}, {"--http", "0.0.0.0:0"}, 2, "http: listening on 0.0.0.0 needs a bearer token"},
        {{.alarms = "[[alarms]]\nsensor = \"a\"\n"},
         {},
         0,
         "alarms.toml:1:3: unknown key 'alarms' (did you mean [[alarm]]?); no alarms are "
         "evaluated"},
        {{.alarms = "[[alarm]]\nsensor = \"a\"\nhysterisis = 1\n"},
         {},
         0,
         "alarms.toml:3:1: unknown key 'hysterisis' in an alarm (did you mean 'hysteresis'?)"},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since all of them report from the same lines.
        SCOPED_TRACE(c.line);
        ScratchFolder folder;
        const std::vector<std::string> environment = Place(folder, c.files);
        // One pass without history, so that a start which gets past its settings, as with a
        // refused alarms file, ends by itself and stores nothing.
        std::vector<std::string> startArgs = {"--headless", "--passes", "1", "--no-history"};
        startArgs.insert(startArgs.end(), c.args.begin(), c.args.end());
        std::vector<std::string> checkArgs = {"--check-config"};
        checkArgs.insert(checkArgs.end(), c.args.begin(), c.args.end());

        const Finished start = RunToEnd(kSensor, startArgs, folder, environment);
        const Finished check = RunToEnd(kSensor, checkArgs, folder, environment);
        EXPECT_EQ(start.status, c.startStatus) << start.err;
        // A check answers every refusal with 1, whether the start would exit with 2 or carry on
        // with 0.
        EXPECT_EQ(check.status, 1) << check.err;
        // No file is reported on standard output once something is refused, not even the one that
        // has nothing wrong.
        EXPECT_TRUE(check.out.empty()) << check.out;
        const std::vector<std::string> refusal = Lines(check.err);
        // An ASSERT, because refusal[0] is read next and must exist.
        ASSERT_EQ(refusal.size(), 1u) << check.err;
        EXPECT_EQ(refusal[0].rfind("tressel-sensor: ", 0), 0u) << refusal[0];
        EXPECT_NE(refusal[0].find(c.line), std::string::npos) << refusal[0];
        const std::vector<std::string> startLines = Lines(start.err);
        // Searches for the whole line instead of comparing the outputs, because a start that
        // carries on without its alarms may write further lines.
        EXPECT_NE(std::find(startLines.begin(), startLines.end(), refusal[0]), startLines.end())
            << "the start said:\n"
            << start.err;
        // A start that is refused must say nothing but that one line.
        if (c.startStatus != 0) {
            EXPECT_EQ(startLines.size(), 1u) << start.err;
        }
    }
}

TEST(ConfigCheck, GoodFilesAreNamedAndNeitherTheBusNorTheStoreIsTouched) {
    ScratchFolder folder;
    // Both files are valid and set the scan, the web view, MQTT and an alarm, so the check has
    // something to read for each of them.
    std::vector<std::string> environment = Place(
        folder, {.tressel = "[scan]\nconvert = \"together\"\n[http]\nlisten = \"127.0.0.1:0\"\n"
                            "[mqtt]\nurl = \"mqtt://127.0.0.1:1\"\n",
                 .alarms = "[[alarm]]\nsensor = \"a\"\nhigh = 30\n"});
    // A port with no driver behind it: a start would fail its checks on it.
    environment.push_back("ZOLT_PORT=1,5");
    // Status 0 in spite of the unusable port is the proof that the bus was not opened; the start
    // at the end of this test shows that the port really fails.
    const Finished check = RunToEnd(kSensor, {"--check-config"}, folder, environment);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_TRUE(check.err.empty()) << check.err;
    // Compared whole, so the order counts as well: tressel.toml comes before alarms.toml.
    EXPECT_EQ(check.out, folder.File("config/tressel/tressel.toml") + ": good\n" +
                             folder.File("config/tressel/alarms.toml") + ": good\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("tressel")));
    // The default history store is made below data, so this folder would appear if the store had
    // been opened.
    EXPECT_FALSE(std::filesystem::exists(folder.File("data")));
    // Lists the top level of the scratch folder to catch leftovers under names the two checks
    // above do not know. Just one entry is expected, so the order in which the folder is read does
    // not matter.
    const std::vector<std::string> left = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }();
    EXPECT_EQ(left, std::vector<std::string>{"config"}) << "the check left files behind";

    const Finished start =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--no-history"}, folder, environment);
    // Status 1 and not 2: the start accepts the same settings and fails later, on the port.
    EXPECT_EQ(start.status, 1) << "the start on that port: " << start.err;

    ScratchFolder empty;
    // Place() with no files only makes the settings folder. Files that are not there are no
    // mistake, so the check still succeeds.
    const Finished none = RunToEnd(kSensor, {"--check-config"}, empty, Place(empty, {}));
    EXPECT_EQ(none.status, 0) << none.err;
    // Searched for and not compared whole, as the line begins with the scratch folder's path.
    EXPECT_NE(none.out.find("tressel.toml: not there, nothing set\n"), std::string::npos)
        << none.out;
}

} // namespace
