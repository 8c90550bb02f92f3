/*
 * Gives each application test a fresh start and helpers to see what the program did. SetUp() puts
 * the clock, the simulated network and the program's global state in a known condition, moves into
 * a new work folder, and only then builds the main form. TearDown() takes the form down first and
 * then what it relied on. In between, tests write tag files built here into the work folder and
 * read back the memo, the tag windows, the recorded message boxes and the transcript.
 */
#include "app_fixture.h"

#include "app/program/scan_cycle.h"
#include "app/program/transcript_file.h"
#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "registry/group_binding.h"
#include "registry/registry_test_support.h"
#include "registry/variable_registry.h"
#include "router/output_router.h"
#include "tests/support/private_lock_folder.h"

#include <QApplication>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// mkdtemp() replaces the XXXXXX in the buffer itself, so the pattern holds the real path
// afterwards. An empty result means failure, which SetUp() checks.
std::string MakeTempDir(const char* stem) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Initialising this constant is what registers the environment before the tests start. GoogleTest
// owns the object and deletes it.
const auto* const kLockFolder =
    ::testing::AddGlobalTestEnvironment(NewPrivateLockFolderEnvironment());

// Stands in for every group handler: prints nothing and runs nothing, so a walk pauses once per
// handler call and the scan cycle's ticks depend on the tag alone.
int StandInHandler(int /*flag*/, int /*depth*/) {
    return 0;
}

void BindStandInHandlers() {
    for (DescriptorCode group : {TsBranch, TsSensor, TsActuator, TsCluster}) {
        ASSERT_EQ(BindGroupHandler(group, StandInHandler), 1);
    }
}

} // namespace

void AppTest::SetUp() {
    OsUseVirtualClock(kTestStartMs);
    OsClearKeys();
    // Must come before the default port is read, or a value from the developer's shell could
    // decide which port the tests use.
    unsetenv("ZOLT_PORT");
    ASSERT_EQ(SimLoadDemoNetwork(), 1);
    ASSERT_EQ(ZTReadDefaultPort(&PortNum, &PortType), 1); // as start-up reads them
    BusSession = 0;
    AllocateVariableBuffers();
    ClearVariableRegistryForTests();
    BindStandInHandlers();
    ResetDeviceAttemptsForTests();
    ResetScanCycle();
    boxes.clear();

    workDir_ = MakeTempDir("tressel-app-work");
    ASSERT_FALSE(workDir_.empty());
    // Kept so that TearDown() can go back; the current folder belongs to the whole process.
    previousDir_ = std::filesystem::current_path().string();
    std::filesystem::current_path(workDir_);
    transcriptPath_ = workDir_ + "/transcript.txt";
    ASSERT_EQ(OpenTranscript(transcriptPath_.c_str()), 1);

    // The recorder holds this fixture's pointer, so TearDown() has to remove it before the fixture
    // is gone. It is set before the form is made, so boxes shown during construction are recorded
    // too.
    SetMessageBoxRecorder([this](const QString& caption, const QString& text, BoxIcon icon) {
        boxes.push_back({caption.toStdString(), text.toStdString(), icon});
    });
    form_ = std::make_unique<TSensorMainForm>(terminate_);
    SensorMainForm = form_.get();
}

void AppTest::TearDown() {
    // The form goes first, while the recorder, the transcript and the session are still there for
    // whatever its destructor does.
    form_.reset();
    SetMessageBoxRecorder(nullptr);
    CloseTranscript();
    ZTEndSession(BusSession);
    BusSession = 0;
    SimSetBusShorted(0);
    // A test may have taken any of these ports away, and the simulator's state outlives the
    // fixture.
    for (int port = 1; port <= 15; ++port) {
        SimSetPortAvailable(port, 1);
    }
    unsetenv("ZOLT_PORT");
    OsClearKeys();
    // Leave the work folder before deleting it, or the process would be left in a folder that no
    // longer exists and the next SetUp() couldn't read its current path.
    std::filesystem::current_path(previousDir_);
    // With an error code, a failed removal doesn't throw and so doesn't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
}

// Gives one byte for each character, so non-ASCII text must be compared as Latin-1 and not as
// UTF-8.
std::string AppTest::MainText() const {
    return Part<LineMemo>(*form_, "ShowMemo")->Text().toLatin1().toStdString();
}

// Finds the window by its exact caption, hidden ones included, and returns null if there is none.
TClusterForm* AppTest::TagWindow(int tag) {
    const QString caption = QStringLiteral("Tressel Tag: #%1").arg(tag);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<TClusterForm*>(widget);
        if (window != nullptr && window->windowTitle() == caption) {
            return window;
        }
    }
    return nullptr;
}

std::vector<std::string> AppTest::TranscriptLines() const {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(transcriptPath_);
    return SplitLines(std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> AppTest::TranscriptLinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : TranscriptLines()) {
        // A line shorter than the prefix simply doesn't match.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

void AppTest::WriteLocalFile(const std::string& name,
                             const std::vector<std::uint8_t>& bytes) const {
    std::ofstream file(workDir_ + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void AppTest::LoadNetwork(const char* toml) {
    char error[512] = "";
    ASSERT_EQ(SimLoadNetworkText(toml, error, sizeof error), 1) << error;
}

// The id's length is stored in one byte, so the id may have at most 255. An id of two bytes gives
// a tag of 5 + 2 + 15 = 22 bytes.
std::vector<std::uint8_t> ClusterTag(const std::vector<std::uint8_t>& id, std::uint8_t revision) {
    std::vector<std::uint8_t> tag = {0xC2, 0xCF, 0x01, 0x07, static_cast<std::uint8_t>(id.size())};
    tag.insert(tag.end(), id.begin(), id.end());
    const std::vector<std::uint8_t> rest = {0x02, 0x17, 0x01, revision, // ClusterRev
                                            0x80, 0x2D,                 // TsCluster
                                            0x80, 0x2B,                 // TsSensor
                                            0x02, 0x16, 0x01, 0x01,     // AccessMethod 1
                                            0xFF, 0xFF, 0xFF};
    tag.insert(tag.end(), rest.begin(), rest.end());
    return tag;
}

// An empty description is possible: its length byte is 0 and the closing 0xFF follows at once.
std::vector<std::uint8_t> DescriptionTag(const std::vector<std::uint8_t>& description) {
    std::vector<std::uint8_t> tag = {0xC2, 0xCF, 0x03, 0x05,
                                     static_cast<std::uint8_t>(description.size())};
    tag.insert(tag.end(), description.begin(), description.end());
    tag.push_back(0xFF);
    return tag;
}

// A missing file gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line without a newline, but adds no empty one after a final newline: "a\nb" and
    // "a\nb\n" both give two lines.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}
