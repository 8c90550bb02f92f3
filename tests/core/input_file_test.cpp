// Reading a file a user names: every kind of path that is not a plain file is refused at once
// with its reason (a FIFO would block, /dev/zero would never end), and the limit holds while
// reading.
#include "core/input_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>

namespace {

// Gives each test a fresh folder of its own under the system's temporary path and removes it with
// all its contents afterwards, so tests can run side by side without meeting each other's files.
class InputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so the pattern has to be a modifiable
        // string; folder_ takes it only after that succeeded.
        std::string pattern = std::filesystem::temp_directory_path() / "tressel-input-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Write(const char* name, const std::string& bytes) const {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string folder_;
};

TEST_F(InputFileTest, EveryPathThatIsNoPlainFileIsRefusedWithItsReason) {
    const std::string fifo = folder_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = folder_ + "/zero";
    // Links are judged by what they lead to: this one counts as a device, the dangling one below
    // as missing.
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string dangling = folder_ + "/dangling";
    std::filesystem::create_symlink(folder_ + "/nowhere", dangling);
    struct Case {
        std::string path;
        InputProblem problem;
        const char* reason;
    };
    // The path below a plain file fails differently in the system (a part of it is no directory),
    // yet is reported as missing like the others.
    const Case cases[] = {
        {folder_ + "/none", InputProblem::Missing, "it does not exist"},
        {dangling, InputProblem::Missing, "it does not exist"},
        {Write("plain", "x") + "/below", InputProblem::Missing, "it does not exist"},
        {folder_, InputProblem::Folder, "it is a folder"},
        {fifo, InputProblem::NotRegular, "it is not a regular file (a FIFO, a device or a socket)"},
        {zero, InputProblem::NotRegular, "it is not a regular file (a FIFO, a device or a socket)"},
    };
    // A refusal has to carry all of it: not Ok, the kind of problem, the text for the user, and no
    // bytes.
    for (const Case& c : cases) {
        const InputFile file = ReadInputFile(c.path, 1024);
        EXPECT_FALSE(file.Ok()) << c.path;
        EXPECT_EQ(file.problem, c.problem) << c.path;
        EXPECT_EQ(file.reason, c.reason) << c.path;
        EXPECT_TRUE(file.bytes.empty()) << c.path;
    }
}

TEST_F(InputFileTest, TheLimitHoldsWhileReading) {
    // The limit below is 8192 and is inclusive: a file of exactly 8192 bytes passes under both
    // rules, and the one of 10000 is either refused or cut to its first 8192.
    const std::string big(10000, 'a');
    const std::string exact = Write("exact", big.substr(0, 8192));
    const std::string longer = Write("longer", big);
    struct Case {
        std::string path;
        OverLimit over;
        bool ok;
        std::size_t size;
    };
    const Case cases[] = {
        {exact, OverLimit::Refuse, true, 8192},           {longer, OverLimit::Refuse, false, 0},
        {longer, OverLimit::KeepFirst, true, 8192},       {exact, OverLimit::KeepFirst, true, 8192},
        {Write("empty", ""), OverLimit::Refuse, true, 0},
    };
    for (const Case& c : cases) {
        const InputFile file = ReadInputFile(c.path, 8192, c.over);
        EXPECT_EQ(file.Ok(), c.ok) << c.path;
        EXPECT_EQ(file.bytes.size(), c.size) << c.path;
    }
    // Without a third argument a file over the limit is refused.
    const InputFile refused = ReadInputFile(longer, 8192);
    EXPECT_EQ(refused.problem, InputProblem::TooLarge);
    EXPECT_EQ(refused.reason, "it is larger than 8192 bytes");
    EXPECT_EQ(ReadInputFile(longer, 8192, OverLimit::KeepFirst).bytes, big.substr(0, 8192));
}

// Reads `path` in a child process that has dropped to the user and group nobody (65534), as the
// service tests run the program under setpriv: root reads any file. `skip` says why that could
// not be done (no right to change user here).
struct ReadAsNobody {
    InputProblem problem = InputProblem::None;
    std::string reason;
    std::string skip;   // the user cannot be changed here
    std::string broken; // the child ended without its report: a failure, never a skip
};

ReadAsNobody ReadFileAsNobody(const std::string& path) {
    ReadAsNobody result;
    int out[2];
    if (pipe(out) != 0) {
        result.skip = "no pipe";
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        constexpr uid_t kNobody = 65534;
        std::string report;
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0 || geteuid() != kNobody) {
            report = "S" + std::string(std::strerror(errno));
        } else {
            const InputFile file = ReadInputFile(path, 10);
            report = std::to_string(static_cast<int>(file.problem)) + " " + file.reason;
        }
        const ssize_t written = write(out[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string report;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || report.empty()) {
        result.broken = "the child that drops to nobody did not report";
    } else if (report[0] == 'S') {
        result.skip = "cannot drop to the user nobody here (" + report.substr(1) + ")";
    } else {
        const std::size_t space = report.find(' ');
        result.problem = static_cast<InputProblem>(std::stoi(report.substr(0, space)));
        result.reason = space == std::string::npos ? "" : report.substr(space + 1);
    }
    return result;
}

TEST_F(InputFileTest, AFileTheUserMayNotReadSaysSo) {
    const std::string path = Write("secret", "x");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    if (geteuid() != 0) {
        const InputFile file = ReadInputFile(path, 10);
        EXPECT_EQ(file.problem, InputProblem::Unreadable);
        EXPECT_EQ(file.reason, "Permission denied");
        return;
    }
    // Root reads any file: the read runs as another user, who may enter the folder.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    const ReadAsNobody nobody = ReadFileAsNobody(path);
    ASSERT_EQ(nobody.broken, "");
    if (!nobody.skip.empty()) {
        GTEST_SKIP() << "running as root and " << nobody.skip;
    }
    EXPECT_EQ(nobody.problem, InputProblem::Unreadable);
    EXPECT_EQ(nobody.reason, "Permission denied");
    // The same file, readable: the child really read as nobody, not denied for another reason.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const ReadAsNobody readable = ReadFileAsNobody(path);
    ASSERT_EQ(readable.broken, "");
    ASSERT_EQ(readable.skip, "");
    EXPECT_EQ(readable.problem, InputProblem::None) << readable.reason;
}

} // namespace
