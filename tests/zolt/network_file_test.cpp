// Network files: every problem is reported with the file, the place (line:column) and what is
// wrong; a bad file loads nothing; relative tag image paths start at the network file.
#include "platform/zolt/sim/sim_control.h"
#include "tests/support/scratch_folder.h"
#include "tests/zolt/sim_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Feeds network texts and files to the simulator's loader and checks the message or the network
// that results. Tables of BadFile drive the refusals: each entry pairs a TOML text with the start
// of the place and a piece of the message expected for it. Other tests load real files from a
// temporary folder to check how paths are resolved and which files are read at all. The last group
// goes through ZOLT_NETWORK, where a session start triggers the load; there SimForgetNetwork has
// to come after the variable is changed, so that the next start reads it again.
struct BadFile {
    const char* what;
    const char* toml;
    const char* place;   // "line:column"
    const char* problem; // part of the message
};

// Loads a bad file, expects it refused with its place and problem, and gives the message.
std::string RefusalOf(const BadFile& bad) {
    // Starts empty, so that a loader that wrote nothing fails the checks below instead of leaving
    // them to read stray bytes.
    char error[512] = "";
    // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return without a value and so do not
    // compile in a function that returns a string.
    EXPECT_EQ(SimLoadNetworkText(bad.toml, error, sizeof error), 0);
    const std::string message = error;
    // rfind with position 0 tests only the start of the message. The place is thus a prefix: "1:"
    // leaves the column open, and "1:1" would also accept a column from 10 to 19.
    EXPECT_EQ(message.rfind(std::string("(network text):") + bad.place, 0), 0u) << message;
    EXPECT_NE(message.find(bad.problem), std::string::npos) << message;
    return message;
}

const char* const kSwitchDevice = "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\n";
const char* const kCouplerDevice = "[[device]]\nrom = \"30000000003A07A4\"\nkind = \"coupler\"\n";

std::string WithSwitchAndCoupler(const char* more) {
    return std::string(kSwitchDevice) + kCouplerDevice + more;
}

const BadFile kBadFiles[] = {
    {"TOML syntax", "[[device]\nrom = 1\n", "1:", "expected"},
    {"unknown top-level key", "bus_speed = 3\n", "1:1", "unknown key 'bus_speed'"},
    {"unknown kind", "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"thermometer\"\n", "3:8",
     "unknown device kind 'thermometer'"},
    // The device kinds' word for a device of none of them names no kind a file may hold.
    {"the word for no kind", "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"other\"\n", "3:8",
     "unknown device kind 'other' (memory, temperature, switch, coupler, counter or "
     "temperature16)"},
    {"missing kind", "[[device]]\nrom = \"CF00000000C419A3\"\n", "1:1", "needs a 'kind'"},
    {"missing ROM", "[[device]]\nkind = \"switch\"\n", "1:1", "needs a 'rom'"},
    {"short ROM", "[[device]]\nrom = \"CF00000000C419A\"\nkind = \"switch\"\n", "2:7",
     "bad ROM text 'CF00000000C419A'"},
    {"ROM not hex", "[[device]]\nrom = \"CF00000000C419AG\"\nkind = \"switch\"\n", "2:7",
     "bad ROM text"},
    {"ROM with a first byte of 0", "[[device]]\nrom = \"CF00000000C41900\"\nkind = \"switch\"\n",
     "2:7", "first byte"},
    {"duplicate ROM",
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\n"
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"coupler\"\n",
     "5:7", "duplicate ROM 'CF00000000C419A3': the device at line 1"},
    {"unknown key of the kind",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\ncelcius = 3\n", "4:1",
     "unknown key 'celcius' in a temperature device"},
    {"parent missing",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\nparent = "
     "\"1100000000000011\"\nchannel = 0\n",
     "4:10", "the parent '1100000000000011' is not a device of this network"},
    {"parent without branches",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n"
     "[[device]]\nrom = \"AF000000009B24A2\"\nkind = \"temperature\"\n"
     "parent = \"D6000000004711A2\"\nchannel = 0\n",
     "7:10", "is a temperature; only a switch or a coupler has branches"},
    {"channel without parent",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\nchannel = 1\n", "4:11",
     "need a 'parent'"},
    {"temperature out of range",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\ncelsius = 130\n", "4:11",
     "'celsius' must be a number from -55 to 125"},
    {"bus timing unknown", "[bus]\ntiming = \"fast\"\n", "2:10", "'timing' must be \"standard\""},
    {"conversion too long",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\nconversion_ms = 1200\n",
     "4:17", "'conversion_ms' must be a whole number from 1 to 1000"},
    {"resolution out of range",
     "[[device]]\nrom = \"D6000000004711A8\"\nkind = \"temperature16\"\nresolution = 8\n", "4:14",
     "'resolution' must be a whole number from 9 to 12"},
    {"resolution on the half-degree kind",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\nresolution = 12\n", "4:1",
     "unknown key 'resolution' in a temperature device"},
    {"power-on reset beyond certainty",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\npower_on_reset = 1.5\n",
     "4:18", "'power_on_reset' must be a number from 0 to 1"},
    {"schedule times not rising",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n"
     "celsius = { points = [[0, 1.0], [10, 2.0], [5, 3.0]] }\n",
     "4:44", "rising times"},
    {"repeat shorter than the schedule",
     "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n"
     "celsius = { points = [[0, 1.0], [10, 2.0]], repeat = 5 }\n",
     "4:54", "'repeat' must not be shorter"},
    {"level neither 0 nor 1",
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\ninput0 = 0.5\n", "4:10",
     "levels must be 0 (low) or 1 (high)"},
    {"counter rates for the wrong number of pages",
     "[[device]]\nrom = \"68000000007033A5\"\nkind = \"counter\"\npages = 2\nrate = [1, 2, 3]\n",
     "5:8", "'rate' lists 3 values for 2 pages"},
    {"file with both path and hex",
     "[[device]]\nrom = \"E2000000005E3CA1\"\nkind = \"memory\"\n[[device.file]]\n"
     "name = \"TAGD\"\nhex = \"C2\"\npath = \"x.tagd\"\n",
     "4:1", "exactly one of 'path'"},
    {"bad hex",
     "[[device]]\nrom = \"E2000000005E3CA1\"\nkind = \"memory\"\n[[device.file]]\n"
     "name = \"TAGD\"\nhex = \"C2 C\"\n",
     "6:7", "pairs of hex digits at character 4"},
    {"tag image that cannot be read",
     "[[device]]\nrom = \"E2000000005E3CA1\"\nkind = \"memory\"\n[[device.file]]\n"
     "name = \"TAGD\"\npath = \"no-such-image.tagd\"\n",
     "6:8", "cannot read the file 'no-such-image.tagd': No such file or directory"},
    {"file name too long",
     "[[device]]\nrom = \"E2000000005E3CA1\"\nkind = \"memory\"\n[[device.file]]\n"
     "name = \"TAGDX\"\nhex = \"C2\"\n",
     "5:8", "1 to 4 printable characters"},
    {"absent neither a flag nor a schedule",
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\nabsent = \"yes\"\n", "4:10",
     "'absent' must be true, false or a schedule"},
    {"absent schedule with a value other than 0 or 1",
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\n"
     "absent = { points = [[0, 0], [5, 0.5]] }\n",
     "4:10", "the points of 'absent' must be 0 (there) or 1 (gone)"},
    {"absent schedule times not rising",
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\n"
     "absent = { points = [[5, 0], [5, 1]] }\n",
     "4:30", "the points of 'absent' must have rising times"},
    {"shorted neither a flag nor a schedule", "[bus]\nshorted = 1\n", "2:11",
     "'shorted' must be true, false or a schedule"},
    {"shorted schedule with a value other than 0 or 1",
     "[bus]\nshorted = { points = [[0, 0], [5, 2]] }\n", "2:35",
     "'shorted' must be a number from 0 to 1"},
    {"shorted schedule with a half value", "[bus]\nshorted = { points = [[0, 0.5]] }\n", "2:11",
     "the points of 'shorted' must be 0 (sound) or 1 (shorted)"},
    {"shorted schedule times not rising", "[bus]\nshorted = { points = [[9, 1], [3, 0]] }\n",
     "2:31", "the points of 'shorted' must have rising times"},
    {"noise above 1", "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\nnoise = 1.5\n",
     "4:9", "'noise' must be a number from 0 to 1"},
    {"flap below 0", "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"counter\"\nflap = -0.1\n",
     "4:8", "'flap' must be a number from 0 to 1"},
    {"shorted branch not a bool",
     "[[device]]\nrom = \"30000000003A07A4\"\nkind = \"coupler\"\nshorted_aux = 1\n", "4:15",
     "'shorted_aux' must be true or false"},
    {"shorted branch on a switch",
     "[[device]]\nrom = \"CF00000000C419A3\"\nkind = \"switch\"\nshorted_main = true\n", "4:1",
     "unknown key 'shorted_main'"},
    {"port out of range", "[bus]\nunavailable_ports = [99]\n", "2:22",
     "'unavailable_ports' must be a whole number from 1 to 15"},
};

TEST(NetworkFile, EveryProblemIsReportedWithItsPlace) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.what);
        // The returned message is not needed here, as the checks sit inside the call. They do not
        // stop the loop, so one run shows every entry that fails, named by the trace.
        RefusalOf(bad);
    }
}

// The file's own characters quoted in a message (a key, or what the TOML parser saw) can be line
// breaks or terminal controls: they come out escaped, and the message stays one plain line.
TEST(NetworkFile, ControlCharactersOfTheFileAreEscapedInTheMessage) {
    const BadFile cases[] = {
        {"line break after a cut word", "[bus]\nshorted = fals\n", "2:", "'fals\\n'"},
        {"escape in a quoted key", "\"\\u001B[2J\" = 1\n", "1:1",
         "unknown key '\\x1B[2J' in the network file"},
        {"tab and line break in a quoted key", "\"a\\tb\\nc\" = 1\n", "1:1",
         "unknown key 'a\\tb\\nc'"},
        {"delete in a quoted key", "\"del\\u007F\" = 1\n", "1:1", "unknown key 'del\\x7F'"},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.what);
        const std::string message = RefusalOf(bad);
        for (const char c : message) {
            // Without the cast, a byte from 0x80 up would be negative where char is signed and
            // would count as a control character. 0x7F, delete, lies above the printable range and
            // needs its own test.
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << message;
        }
    }
}

TEST(NetworkFile, PlacementErrorsNameTheParent) {
    const BadFile cases[] = {
        {"branch under a switch",
         "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n"
         "parent = \"CF00000000C419A3\"\nbranch = \"main\"\n",
         "11:10", "the parent CF00000000C419A3 is a switch: give 'channel'"},
        {"coupler parent without branch",
         "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n"
         "parent = \"30000000003A07A4\"\n",
         "10:10", "behind the coupler 30000000003A07A4 needs 'branch'"},
        {"bad branch name",
         "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"temperature\"\n"
         "parent = \"30000000003A07A4\"\nbranch = \"side\"\n",
         "11:10", "'branch' must be \"main\" or \"aux\""},
        {"cycle",
         "[[device]]\nrom = \"AF000000009B24A2\"\nkind = \"coupler\"\n"
         "parent = \"D6000000004711A2\"\nbranch = \"main\"\n"
         "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"coupler\"\n"
         "parent = \"AF000000009B24A2\"\nbranch = \"aux\"\n",
         "10:10",
         "the places form a cycle: AF000000009B24A2 behind D6000000004711A2 behind "
         "AF000000009B24A2"},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.what);
        char error[512] = "";
        // The joined text is a temporary that lives until the end of this statement, long enough
        // for the loader to read it through c_str().
        EXPECT_EQ(SimLoadNetworkText(WithSwitchAndCoupler(bad.toml).c_str(), error, sizeof error),
                  0);
        const std::string message = error;
        EXPECT_EQ(message.rfind(std::string("(network text):") + bad.place, 0), 0u) << message;
        EXPECT_NE(message.find(bad.problem), std::string::npos) << message;
    }
}

TEST(NetworkFile, AFailedLoadKeepsTheNetworkThatWasThere) {
    char error[512];
    ASSERT_EQ(SimLoadNetworkText(kSwitchDevice, error, sizeof error), 1) << error;
    // This text names one device too, so the count alone would not tell the old network from a
    // half-loaded new one; the ROM and the kind below do.
    EXPECT_EQ(SimLoadNetworkText("[[device]]\nkind = 3\n", error, sizeof error), 0);
    ASSERT_EQ(SimDeviceCount(), 1);
    SimDeviceView view{};
    ASSERT_EQ(SimDeviceAt(0, &view), 1);
    EXPECT_STREQ(view.rom, "CF00000000C419A3");
    EXPECT_EQ(view.kind, zolt::DeviceKind::Switch);
}

// A folder of files for one test, removed at its end; Folder() adds a folder inside it.
class TempFolder : public ScratchFolder {
  public:
    TempFolder() : ScratchFolder("zolt-net") {}
    std::string Folder(const std::string& name) const {
        const std::string folder = File(name);
        // Makes one level only, so a nested name needs its parent made first. A folder that
        // already exists is no error; other failures throw.
        std::filesystem::create_directory(folder);
        return folder;
    }
};

TEST(NetworkFile, TagImagePathsStartAtTheNetworkFilesFolder) {
    TempFolder folder;
    // Must come before the write below, which puts a file into this folder.
    folder.Folder("tags");
    folder.Write("tags/a.tagd", std::string("\xC2\xCF\xFF", 3));
    const std::string network =
        folder.Write("net.toml", "[[device]]\nrom = \"E2000000005E3CA1\"\nkind = \"memory\"\n"
                                 "[[device.file]]\nname = \"TAGD\"\npath = \"tags/a.tagd\"\n");
    char error[512];
    // The image is named as "tags/a.tagd", which does not exist in the folder the test runs from,
    // so the load can only succeed if the path is taken from the folder of net.toml.
    ASSERT_EQ(SimLoadNetworkFile(network.c_str(), error, sizeof error), 1) << error;

    SimSetLockDirectory(zolt_test::PrivateLockDirectory().c_str());
    const std::int32_t session = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session, 0);
    std::uint8_t state[64];
    // Makes the memory device, the only one in the network, the current one in `state`; the file
    // calls below work on that device.
    ASSERT_EQ(ZTFirst(session, state), 1);
    ZtFileEntry entry{{'T', 'A', 'G', 'D', 0}};
    const std::int16_t handle = ZTOpenFile(session, state, &entry);
    std::uint8_t bytes[16] = {};
    // The buffer has room for 16 bytes, so the count of 3 shows that the read stops at the end of
    // the image and does not fill the buffer.
    EXPECT_EQ(ZTReadFile(session, state, handle, bytes, sizeof bytes), 3);
    EXPECT_EQ(bytes[0], 0xC2);
    ZTCloseFile(session, state, handle);
    ZTEndSession(session);
}

TEST(NetworkFile, AMissingFileIsNamed) {
    char error[512];
    EXPECT_EQ(SimLoadNetworkFile("/nonexistent/zolt/net.toml", error, sizeof error), 0);
    // The whole message is compared. It has no line and column, since there was no text in which
    // to point at a place.
    EXPECT_STREQ(error, "cannot read the network file /nonexistent/zolt/net.toml: No such file or "
                        "directory");
}

// Only a regular file is read, as the network file or as a tag image (a FIFO, which would block
// the read for good, is tried on the real program in tests/app/windows).
TEST(NetworkFile, AnythingButARegularFileIsRefusedUnread) {
    // Used only as a folder that is sure to exist. Together with /dev/null it gives two things
    // that can be opened but are not regular files.
    const std::string folder = zolt_test::PrivateLockDirectory();
    for (const std::string& path : {folder, std::string("/dev/null")}) {
        char error[512];
        EXPECT_EQ(SimLoadNetworkFile(path.c_str(), error, sizeof error), 0) << path;
        EXPECT_EQ(std::string(error),
                  "cannot read the network file " + path + ": not a regular file");

        const std::string toml = "[[device]]\nrom = \"E2000000005E3CA1\"\nkind = \"memory\"\n"
                                 "[[device.file]]\nname = \"TAGD\"\npath = \"" +
                                 path + "\"\n";
        EXPECT_EQ(SimLoadNetworkText(toml.c_str(), error, sizeof error), 0) << path;
        EXPECT_EQ(std::string(error),
                  "(network text):6:8: cannot read the file '" + path + "': not a regular file");
    }
}

// The network named by ZOLT_NETWORK is loaded at the first session start of the process.
class NetworkFromEnvironment : public ::testing::Test {
  protected:
    void SetUp() override { SimSetLockDirectory(zolt_test::PrivateLockDirectory().c_str()); }
    void TearDown() override {
        // The environment belongs to the whole process, so the setting would reach later tests.
        // Forgetting the network as well makes the next session start load afresh instead of
        // keeping this test's network or its failure.
        unsetenv("ZOLT_NETWORK");
        SimForgetNetwork();
    }
};

TEST_F(NetworkFromEnvironment, ABadFileGivesNegativeSessionsAndOneMessage) {
    TempFolder folder;
    const std::string network =
        folder.Write("bad.toml", "[[device]]\nrom = \"D6000000004711A2\"\nkind = \"thermo\"\n");
    setenv("ZOLT_NETWORK", network.c_str(), 1);
    // Drops what an earlier test loaded; otherwise the first start below would find a network in
    // place and never look at the variable.
    SimForgetNetwork();

    testing::internal::CaptureStderr();
    // The first start tries the load and reports the failure. The two after it must fail as well,
    // but without a second message, so the failure has to be remembered between starts.
    EXPECT_LT(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr), 0);
    EXPECT_LT(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr), 0);
    EXPECT_LT(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(network + ":3:8: unknown device kind 'thermo'"), std::string::npos) << said;
    // The first line break must be the last character, which allows exactly one line. Empty output
    // would pass here, because size() - 1 wraps round to npos, but it fails the check above.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only: " << said;
}

TEST_F(NetworkFromEnvironment, AMissingFileGivesNegativeSessions) {
    setenv("ZOLT_NETWORK", "/nonexistent/zolt/net.toml", 1);
    SimForgetNetwork();
    testing::internal::CaptureStderr();
    EXPECT_LT(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    // Only the path and the reason are looked for, so the words before them may change without
    // breaking this test.
    EXPECT_NE(said.find("/nonexistent/zolt/net.toml: No such file or directory"), std::string::npos)
        << said;
}

TEST_F(NetworkFromEnvironment, AGoodFileIsTheNetwork) {
    TempFolder folder;
    const std::string network = folder.Write("good.toml", kSwitchDevice);
    setenv("ZOLT_NETWORK", network.c_str(), 1);
    SimForgetNetwork();
    const std::int32_t session = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session, 0);
    // Nothing was loaded by hand, so the one device shows that the session start itself read the
    // file.
    EXPECT_EQ(SimDeviceCount(), 1);
    ZTEndSession(session);
}

TEST_F(NetworkFromEnvironment, WithoutTheSettingTheDemoIsTheNetwork) {
    // The tests may be run from an environment that has the variable set, so it is removed here
    // and not taken to be missing.
    unsetenv("ZOLT_NETWORK");
    SimForgetNetwork();
    const std::int32_t session = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session, 0);
    // The number of devices in the built-in demo network; it has to be changed here whenever a
    // device is added to the demo or taken out.
    EXPECT_EQ(SimDeviceCount(), 9);
    ZTEndSession(session);
}

} // namespace
