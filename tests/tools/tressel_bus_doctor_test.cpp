// `tressel-bus doctor` on small network files, each showing one problem of a real bus (or none):
// the counts and the verdict it gives, and its JSON document.
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include "tagsource/tag_compiler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case writes a network file, runs the tool on it as a child process and checks the exit
// status with the report. Network() puts extra TOML keys into a fixed four-device bus, the
// fixture's Run and RunJson start the tool, and BranchOf, DeviceOf and VerdictTexts pick pieces
// out of the parsed JSON. Verdicts are compared word for word, but where noise or flapping decides
// the counts, the expected sentence is built from the counts in the same document. The sentence
// and the JSON must therefore agree, whatever the exact number.
const std::string kTool = TRESSEL_BUS_PATH;

constexpr const char* kCoupler = "30000000003A07A4";
constexpr const char* kThermometer = "AE000000000D52A2"; // own supply, behind the coupler
constexpr const char* kSwitch = "30000000000005A3";      // behind the coupler's aux branch
constexpr const char* kCounter = "40000000000006A5";     // on the main bus

// The network with `coupler`, `thermometer`, `switch`, `counter` added to each device's table.
struct Faults {
    // Each text lands inside its device's table, so it holds whole `key = value` lines and ends in
    // a newline; without that the next `[[device]]` header would run on from it.
    std::string coupler = "";
    std::string thermometer = "";
    std::string switcher = "";
    std::string counter = "";
};

// The seed is fixed, so the cases with noise or flapping do not depend on a fresh seed for each
// run. A fault follows its device's own keys directly: `{.counter = "flap = 0.5\n"}` becomes the
// last line of the file, in the counter's table.
std::string Network(const Faults& faults) {
    return "[bus]\nseed = 3\n"
           "[[device]]\nrom = \"" +
           std::string(kCoupler) + "\"\nkind = \"coupler\"\n" + faults.coupler +
           "[[device]]\nrom = \"" + kThermometer +
           "\"\nkind = \"temperature\"\n"
           "external_supply = true\nparent = \"" +
           kCoupler + "\"\nbranch = \"main\"\n" + faults.thermometer + "[[device]]\nrom = \"" +
           kSwitch + "\"\nkind = \"switch\"\nparent = \"" + kCoupler + "\"\nbranch = \"aux\"\n" +
           faults.switcher + "[[device]]\nrom = \"" + kCounter + "\"\nkind = \"counter\"\n" +
           faults.counter;
}

class TresselBusDoctor : public ::testing::Test {
  protected:
    // Takes `args` by value because the subcommand is inserted in front; callers pass only what
    // follows `doctor`.
    Finished Run(const std::string& network, std::vector<std::string> args) {
        ChildSetup setup;
        args.insert(args.begin(), "doctor");
        setup.args = args;
        // Settings of the shell that runs the tests must not reach the tool beside the network
        // file given here.
        setup.unset = {"ZOLT_PORT", "ZOLT_SERIAL"};
        setup.set = {"ZOLT_NETWORK=" + dir_.Write("network.toml", network),
                     "XDG_RUNTIME_DIR=" + dir_.Path()};
        // A run killed after 60 seconds comes back with status -1, which matches none of the
        // statuses 0, 1 and 2 that the cases expect.
        return RunChild(kTool, setup, 60);
    }

    // Also checks on every call that the exit status agrees with the report: 0 without verdicts, 1
    // with at least one. Cases that use it need not check the status themselves.
    QJsonObject RunJson(const std::string& network, int passes,
                        std::vector<std::string> more = {}) {
        // With 2 passes and `more` = {"--tag", file}, the child gets `doctor --json --passes 2
        // --tag file`.
        more.insert(more.begin(), {"--json", "--passes", std::to_string(passes)});
        const Finished run = Run(network, more);
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        // This check does not end the test: after a parse error the caller goes on with an empty
        // object.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
        EXPECT_EQ(run.status, doc.object()["verdicts"].toArray().isEmpty() ? 0 : 1) << run.err;
        return doc.object();
    }

    ScratchFolder dir_;
};

// `key` is the coupler's ROM, a colon and the branch, such as "30000000003A07A4:aux". Without a
// match the object is empty, and its fields then read as 0 or as an empty array; only a comparison
// with a non-zero count also proves that the entry exists.
QJsonObject BranchOf(const QJsonObject& doc, const std::string& key) {
    for (const QJsonValue& branch : doc["branches"].toArray()) {
        if (branch["branch"].toString().toStdString() == key)
            return branch.toObject();
    }
    return {};
}

// Looks through every branch and returns the first match without telling which branch held it; a
// test that cares about the place has to ask BranchOf.
QJsonObject DeviceOf(const QJsonObject& doc, const std::string& rom) {
    for (const QJsonValue& branch : doc["branches"].toArray()) {
        for (const QJsonValue& device : branch["devices"].toArray()) {
            if (device["rom"].toString().toStdString() == rom)
                return device.toObject();
        }
    }
    return {};
}

// Keeps the document's order, so comparing the whole vector fixes the number of verdicts and their
// order as well as their wording.
std::vector<std::string> VerdictTexts(const QJsonObject& doc) {
    std::vector<std::string> texts;
    for (const QJsonValue& verdict : doc["verdicts"].toArray())
        texts.push_back(verdict["text"].toString().toStdString());
    return texts;
}

TEST_F(TresselBusDoctor, AHealthyNetworkGetsNoVerdict) {
    const Finished run = Run(Network({}), {"--passes", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("No problem found.\n"), std::string::npos) << run.out;
    const QJsonObject doc = RunJson(Network({}), 3);
    EXPECT_TRUE(doc["verdicts"].toArray().isEmpty());
    for (const std::string rom : {kCoupler, kThermometer, kSwitch, kCounter}) {
        SCOPED_TRACE(rom);
        const QJsonObject device = DeviceOf(doc, rom);
        EXPECT_EQ(device["found"].toInt(), 3);
        EXPECT_EQ(device["reads"].toObject()["tried"].toInt(), 3);
    }
    // Two branch switches a pass, for the coupler's main and aux branches: 3 passes make 6.
    EXPECT_EQ(DeviceOf(doc, kCoupler)["branch_switches"].toObject()["tried"].toInt(), 6);
    EXPECT_EQ(BranchOf(doc, std::string(kCoupler) + ":aux")["devices"].toArray().size(), 1);
}

TEST_F(TresselBusDoctor, ANoisyDeviceBehindACouplerFailsItsCrc) {
    // Only the thermometer is noisy, so the single verdict expected below also shows that the
    // other three devices are not blamed.
    const QJsonObject doc = RunJson(Network({.thermometer = "noise = 0.04\n"}), 6);
    const QJsonObject device = DeviceOf(doc, kThermometer);
    const int failed = device["reads"].toObject()["failed"].toObject()["crc"].toInt();
    // The case means nothing unless the noise spoils at least one read. A change of seed, noise
    // level or number of passes can end the test here.
    ASSERT_GT(failed, 0);
    EXPECT_EQ(device["found"].toInt(), 6) << "noise spoils answers, not the search";
    EXPECT_EQ(VerdictTexts(doc),
              std::vector<std::string>{std::string(kThermometer) + " behind " + kCoupler +
                                       ":main: " + std::to_string(failed) + " of " +
                                       std::to_string(device["reads"].toObject()["tried"].toInt()) +
                                       " reads failed the CRC: noise on that branch"});
}

TEST_F(TresselBusDoctor, AFlappingDeviceIsFoundInSomeSearches) {
    constexpr int kPasses = 8;
    const QJsonObject doc = RunJson(Network({.counter = "flap = 0.5\n"}), kPasses);
    const int found = DeviceOf(doc, kCounter)["found"].toInt();
    // Both bounds are strict: a device found in 0 or in all 8 searches would not have come and
    // gone, and the sentence below would not fit.
    ASSERT_GT(found, 0);
    ASSERT_LT(found, kPasses);
    const std::vector<std::string> texts = VerdictTexts(doc);
    // front() on an empty vector is undefined, so the test has to stop here if there is no
    // verdict.
    ASSERT_FALSE(texts.empty());
    // Only the first verdict is compared; others may follow it. Had the counter turned up in 5
    // searches, the text would have to say "found in 5 of 8 searches".
    EXPECT_EQ(texts.front(), std::string(kCounter) + " on the main bus: found in " +
                                 std::to_string(found) + " of " + std::to_string(kPasses) +
                                 " searches: it comes and goes; look for a bad joint, a long "
                                 "cable or star wiring on the main bus");
    for (const std::string rom : {kCoupler, kThermometer, kSwitch})
        EXPECT_EQ(DeviceOf(doc, rom)["found"].toInt(), kPasses) << rom;
}

TEST_F(TresselBusDoctor, AShortedBranchHidesItsDevices) {
    const QJsonObject doc = RunJson(Network({.coupler = "shorted_aux = true\n"}), 4);
    const std::string aux = std::string(kCoupler) + ":aux";
    const QJsonObject branch = BranchOf(doc, aux);
    // A shorted branch still counts as searched in each pass, so both counts equal the number of
    // passes.
    EXPECT_EQ(branch["searched"].toInt(), 4);
    EXPECT_EQ(branch["shorted"].toInt(), 4);
    EXPECT_TRUE(branch["devices"].toArray().isEmpty());
    EXPECT_TRUE(DeviceOf(doc, kSwitch).isEmpty());
    EXPECT_EQ(BranchOf(doc, std::string(kCoupler) + ":main")["shorted"].toInt(), 0);
    // One verdict for the branch is all that is expected: the switch hidden by the short gets none
    // of its own.
    EXPECT_EQ(VerdictTexts(doc),
              std::vector<std::string>{aux + ": shorted in 4 of 4 passes (its line stays low "
                                             "while it is on): look for a short on that branch; "
                                             "nothing behind it can answer"});
}

TEST_F(TresselBusDoctor, ATagFindsADeviceBehindTheWrongBranchAndOneMissing) {
    // In no table of Network(), so no search can find it.
    constexpr const char* kGone = "AE00000000AAAAA2";
    // The tag puts the thermometer and the missing sensor inside TsBranch, which the expected
    // texts call the aux branch, while Network() wires the thermometer to main. The counter stands
    // outside TsBranch and is expected to raise no verdict.
    const std::string source = std::string("ParseData {\n  TsCluster {\n") + "    TsNetAddress " +
                               kCoupler +
                               "\n    AccessMethod 8\n    ChannelMask 3\n    ChannelState 2\n"
                               "    TsBranch {\n      TsSensor {\n        AccessMethod 1\n"
                               "        TsNetAddress " +
                               kThermometer +
                               "\n      }\n"
                               "      TsSensor {\n        AccessMethod 1\n        TsNetAddress " +
                               kGone +
                               "\n      }\n    }\n"
                               "    TsSensor {\n      AccessMethod 4\n      TsNetAddress " +
                               kCounter + "\n    }\n  }\n}\n";
    const tagsource::CompiledTag tag = tagsource::CompileTagSource(source);
    // Without a compiled image the tool would be given a useless tag file, and the failure would
    // seem to be the doctor's.
    ASSERT_TRUE(tag.ok);
    const std::string tagFile = dir_.WriteBytes("plant.tagd", tag.image);
    const QJsonObject doc = RunJson(Network({}), 2, {"--tag", tagFile});
    // The network itself has no fault, so both verdicts come from comparing it with the tag. The
    // switch, which the tag does not mention, gets none. The parentheses around the vector are
    // needed because the preprocessor would take the comma between its elements as one between
    // macro arguments.
    EXPECT_EQ(VerdictTexts(doc),
              (std::vector<std::string>{
                  std::string(kThermometer) + " behind " + kCoupler + ":main: the tag puts it " +
                      "behind " + kCoupler + ":aux: it was moved, or wired to the wrong branch",
                  std::string(kGone) + " (the tag puts it behind " + kCoupler +
                      ":aux): not found in any of 2 passes; look for it there, or for a short or "
                      "a break on the way"}));
}

TEST_F(TresselBusDoctor, RefusesBadUsageAndUnreadableTags) {
    const std::string notATag = dir_.Write("notes.txt", "hello\n");
    // Covers numbers outside the accepted range, a value that is no number, a missing value, an
    // unknown branch name, an unknown option, a tag file that does not exist and one that exists
    // but holds plain text.
    const std::vector<std::vector<std::string>> cases = {
        {"--passes", "0"},
        {"--passes", "1001"},
        {"--passes", "x"},
        {"--passes"},
        {"--via", "30000000003A07A4:left"},
        {"--loud"},
        {"--tag", dir_.File("none.tagd")},
        {"--tag", notATag},
    };
    for (const auto& args : cases) {
        // The last argument is enough to tell the cases apart in a failure message.
        SCOPED_TRACE(args.back());
        const Finished run = Run(Network({}), args);
        // Status 2 keeps a refused command apart from status 1, which means that the doctor ran
        // and found something. Nothing may reach stdout, so a reader of the report never gets half
        // of one.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("tressel-bus: doctor: "), std::string::npos) << run.err;
    }
}

} // namespace
