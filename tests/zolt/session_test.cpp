// Sessions: one valid handle per process, exclusive ports across processes, stale handles.
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kSwitch = "CF00000000C419A3";

const char* const kNetwork = R"(
[[device]]
rom = "CF00000000C419A3"
kind = "switch"
[[device]]
rom = "E2000000005E3CA1"
kind = "memory"
[[device.file]]
name = "TAGD"
hex = "C2 CF FF"
)";

// Bounds each single Receive and the wait for a child's end, so a child that hangs fails the test
// after ten seconds instead of blocking it.
constexpr int kWaitMs = 10000;

// A one-byte message between the test and a child process, with a bounded wait.
bool Send(int fd, int value) {
    // A value of -1 travels as 0xFF, and Receive turns it back into -1 by reading the byte as
    // signed.
    const auto byte = static_cast<unsigned char>(value);
    return write(fd, &byte, 1) == 1;
}

// Returns the byte as a number from -128 to 127, or -1000 for a timeout or a failed read, which no
// byte can be mistaken for. The test keeps its own copy of the pipe's write end open, so a child
// that dies early shows up as a timeout and not as an end of file.
int Receive(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, kWaitMs) != 1) {
        return -1000;
    }
    unsigned char byte = 0;
    return read(fd, &byte, 1) == 1 ? static_cast<signed char>(byte) : -1000;
}

// What a session start gave, squeezed into a byte: 1 acquired, 0 in use, -1 not available.
int Outcome(std::int32_t session) {
    // The raw handle would not survive the trip: cut to a byte, 256 would arrive as 0 and look
    // like a port in use.
    return session > 0 ? 1 : (session == 0 ? 0 : -1);
}

class Sessions : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }

    // Runs `child` in a forked process that reports to the test through `toTest` and listens on
    // `toChild`; returns the child's pid.
    template <typename Child> pid_t Fork(Child child) {
        // The pipes must exist before the fork so that both processes hold them. There is room for
        // one pair each, so a test can call this once; a second call would lose the first
        // descriptors.
        if (pipe(toTest_) != 0 || pipe(toChild_) != 0) {
            ADD_FAILURE() << "no pipes";
            return -1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            child(toTest_[1], toChild_[0]);
            // Leaving with _exit keeps the child from running the rest of the test and the static
            // destructors, one of which removes the lock folder the parent still uses.
            _exit(0);
        }
        return pid;
    }

    // Asks every 10 ms, up to 1000 times, whether the child has ended. Gives its exit code, -1 if
    // a signal ended it, or -2 if it had to be killed after the time limit.
    int ChildExitCode(pid_t pid) {
        int status = 0;
        for (int waited = 0; waited < kWaitMs; waited += 10) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10 * 1000);
        }
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait without a limit does end, and it leaves no zombie
        // process behind.
        waitpid(pid, &status, 0);
        return -2;
    }

    void TearDown() override {
        for (int fd : {toTest_[0], toTest_[1], toChild_[0], toChild_[1]}) {
            // A test that never forked still has -1 here, and those entries are skipped.
            if (fd >= 0) {
                close(fd);
            }
        }
        SimTest::TearDown();
    }

    int toTest_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

TEST_F(Sessions, AStartFromTheSameProcessReplacesTheOldHandle) {
    // session_ is overwritten by the new handle, which TearDown will end; the old one is kept only
    // for the checks below.
    const std::int32_t old = session_;
    session_ = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session_, 0);
    EXPECT_NE(session_, old);
    EXPECT_EQ(ZTValidSession(old), 0);
    EXPECT_EQ(ZTValidSession(session_), 1);

    // Every call with the stale handle fails and harms nothing.
    std::uint8_t block[3] = {0xF5, 0x55, 0xFF};
    ZtFileEntry entry{{'T', 'A', 'G', 'D', 0}};
    std::int16_t words[8] = {};
    EXPECT_EQ(ZTSetup(old), 0);
    EXPECT_EQ(ZTAccess(old, state_), 0);
    EXPECT_EQ(ZTStrongAccess(old, state_), 0);
    EXPECT_EQ(ZTFirst(old, state_), 0);
    EXPECT_EQ(ZTNext(old, state_), 0);
    EXPECT_EQ(ZTRom(old, state_, words), 0);
    EXPECT_EQ(ZTBlockStream(old, block, 3), 0);
    // A byte, a file handle and a read count can each be 0, so this call, the open and the read
    // report failure with a negative number. The other calls here use 0.
    EXPECT_LT(ZTTouchByte(old, 0xF5), 0);
    EXPECT_EQ(ZTTresselLevel(old, 0, 1, 2), 0);
    EXPECT_LT(ZTOpenFile(old, state_, &entry), 0);
    EXPECT_LT(ZTReadFile(old, state_, 0, block, 3), 0);
    EXPECT_EQ(ZTCloseFile(old, state_, 0), 0);
    EXPECT_EQ(ZTEndSession(old), 0);
    EXPECT_EQ(ZTValidSession(session_), 1);
}

TEST_F(Sessions, EndingZeroNegativeOrEndedHandlesIsHarmless) {
    // The last value is a handle that was not given out, as opposed to one that was given out and
    // ended, which follows below.
    for (std::int32_t handle : {0, -1, -32768, session_ + 1000}) {
        EXPECT_EQ(ZTEndSession(handle), 0) << handle;
        EXPECT_EQ(ZTValidSession(handle), 0) << handle;
    }
    EXPECT_EQ(ZTEndSession(session_), 1);
    EXPECT_EQ(ZTValidSession(session_), 0);
    EXPECT_EQ(ZTEndSession(session_), 0);
    // Tells TearDown that there is no session left to end.
    session_ = 0;
}

// Ports run from 1 to 15, so 0 and 16 are the nearest wrong ones on either side. The start on port
// 15 then takes the place of the session on port 1.
TEST_F(Sessions, OnlyTheSimulatedPortTypeAndKnownPortsOpen) {
    EXPECT_LT(ZTExtendedStartSession(1, 5, nullptr), 0);
    EXPECT_LT(ZTExtendedStartSession(0, kZoltSimulatedPortType, nullptr), 0);
    EXPECT_LT(ZTExtendedStartSession(16, kZoltSimulatedPortType, nullptr), 0);
    session_ = ZTExtendedStartSession(15, kZoltSimulatedPortType, nullptr);
    EXPECT_GT(session_, 0);
}

// The switch is written through the first session and looked at during the second. Its state
// belongs to the loaded network, so ending a session must not reset it.
TEST_F(Sessions, DeviceStateOutlivesTheSession) {
    ASSERT_TRUE(zolt_test::Crc16Closes(WriteSwitchStatus(kSwitch, 0x5F)));
    ZTEndSession(session_);
    session_ = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session_, 0);
    SimSwitchView view{};
    ASSERT_EQ(SimReadSwitch(kSwitch, &view), 1);
    EXPECT_EQ(view.channels[0].outputOn, 1);
}

// The child's messages are read in the order they are sent, so a Send added or moved there needs
// the same change in the Receive calls below.
TEST_F(Sessions, ASecondProcessWaitsUntilTheFirstEndsItsSession) {
    const std::int32_t held = session_;
    const pid_t child = Fork([held](int toTest, int toChild) {
        // The parent's session came along with the memory but is not this process's.
        Send(toTest, ZTValidSession(held));
        Send(toTest, ZTEndSession(held));
        Send(toTest, Outcome(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr)));
        if (Receive(toChild) != 'r') {
            // The code 3 tells a missing go-ahead apart from a normal end in the check of the exit
            // code.
            _exit(3);
        }
        const std::int32_t mine = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
        Send(toTest, Outcome(mine));
        ZTEndSession(mine);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(Receive(toTest_[0]), 0) << "inherited handle is not valid in the child";
    EXPECT_EQ(Receive(toTest_[0]), 0) << "ending it there does nothing";
    EXPECT_EQ(Receive(toTest_[0]), 0) << "port in use";
    // The child called ZTEndSession on the same number, which must not have touched the session of
    // this process.
    EXPECT_EQ(ZTValidSession(held), 1);
    ASSERT_EQ(ZTEndSession(held), 1);
    session_ = 0;
    // Sent only after the session has ended; otherwise the child's second start could still find
    // the port in use.
    ASSERT_TRUE(Send(toChild_[1], 'r'));
    EXPECT_EQ(Receive(toTest_[0]), 1) << "free after the first process ended its session";
    EXPECT_EQ(ChildExitCode(child), 0);
}

TEST_F(Sessions, APortHeldByAProcessThatDiedIsFree) {
    // The port is given up before the fork, so that the child can take it.
    ZTEndSession(session_);
    session_ = 0;
    const pid_t child = Fork([](int toTest, int toChild) {
        Send(toTest, Outcome(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr)));
        // Keeps the child alive, and with it the hold on the port, until the test has seen that
        // the port is in use.
        Receive(toChild);
        _exit(0); // dies holding the session
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(Receive(toTest_[0]), 1);
    EXPECT_EQ(ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr), 0);
    ASSERT_TRUE(Send(toChild_[1], 'x'));
    // The port is free only once the child is gone, so its end is awaited before the next start.
    EXPECT_EQ(ChildExitCode(child), 0);
    session_ = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    EXPECT_GT(session_, 0);
}

// The test still holds port 1 from SetUp while the child opens port 2.
TEST_F(Sessions, OtherPortsAreNotBlocked) {
    const pid_t child = Fork([](int toTest, int) {
        const std::int32_t mine = ZTExtendedStartSession(2, kZoltSimulatedPortType, nullptr);
        Send(toTest, Outcome(mine));
        ZTEndSession(mine);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(Receive(toTest_[0]), 1);
    EXPECT_EQ(ChildExitCode(child), 0);
}

} // namespace
