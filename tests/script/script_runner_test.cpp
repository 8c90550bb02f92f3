// The runner's rules: retries and their limit, the endless wait for a port held elsewhere, key
// presses, unknown operations, and what the status line shows.
#include "script_fixture.h"

#include "bus/bus_globals.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/zolt.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Entries = std::vector<std::string>;

// Matched character for character with what the runner shows; Shown() turns the pair into two
// status entries, the step's text and its message.
const StepShown kAcquire{"Aquire a session", "Session aquired"};
const Entries kErrorAbort{"text: Aborting script due to non-recoverable error"};
const Entries kKeyAbort{"text: Aborting script due to key press"};

class ScriptRunner : public ScriptTest {};

// The first attempt shows the text and the error, and each further attempt adds only a repeat
// mark. With a limit of 21 that makes 1 + 20 dots, then the abort line.
TEST_F(ScriptRunner, CountedFailureRuns21TimesThenAbortsAndEndsTheSession) {
    SetAddress("0100000000000011"); // no such device
    EXPECT_EQ(Run(TemperatureScript, kTemperatureResultSize), 0);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                           {"Select and verify device",
                                            "0100000000000011 Error, could not find device"}}) +
                                        Dots(kStepAttemptLimit - 1) + kErrorAbort);
    // An abort on an error closes the session, whereas an abort by key press leaves it open.
    EXPECT_EQ(SessionOpen(), 0);
    EXPECT_EQ(result, std::vector<std::uint8_t>(kTemperatureResultSize, 0)) << "zeroed at start";
}

// The port is held by a child process until the parent says so.
class PortHolder {
  public:
    // Returns only after the child has reported whether it got the port, so holding() is final
    // from then on. If a pipe cannot be made, pid_ stays -1 and holding_ false, which the test's
    // ASSERT catches.
    PortHolder() {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) {
            return;
        }
        // The holder has to be another process: within one process a new session can start over an
        // open one, as the key press test shows.
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // Without this the child's own copy of the write end would keep the pipe open, and its
            // read below could not end when the parent closes its side.
            close(release_[1]);
            const std::int32_t session = ZTExtendedStartSession(PortNum, PortType, nullptr);
            const char held = session > 0 ? 'y' : 'n';
            (void)!write(ready[1], &held, 1);
            // Blocks with the session open until a byte or the end of the pipe arrives; the byte's
            // value does not matter.
            char go;
            (void)!read(release_[0], &go, 1);
            ZTEndSession(session);
            // Leaves without the exit handlers and stream flushing inherited from the test
            // process, which would otherwise run twice.
            _exit(0);
        }
        // With the parent's write end closed, a child that dies before reporting gives end of file
        // here instead of an endless read.
        close(ready[1]);
        close(release_[0]);
        char held = 'n';
        holding_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~PortHolder() { Release(); }
    bool holding() const { return holding_; }
    // Safe to repeat: the test calls it in mid-run and the destructor calls it again, when pid_ is
    // already -1.
    void Release() {
        if (pid_ > 0) {
            (void)!write(release_[1], "x", 1);
            close(release_[1]);
            // The child ends its session before it exits, so the port is free once this returns.
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holding_ = false;
};

TEST_F(ScriptRunner, SessionStepWaitsUncountedWhileAnotherProcessHoldsThePort) {
    PortHolder holder;
    ASSERT_TRUE(holder.holding());
    // 30 output calls are far more than the 21 a counted failure may take; then a key press.
    transcript.onOutputCall = [](int calls) {
        // The hook runs before the call is carried out. Calls 1 and 2 are the step's text and
        // message, calls 3 to 30 are 28 dots, so the press comes just before the last dot and the
        // abort follows it.
        if (calls == 30) {
            OsPressKey();
        }
    };
    EXPECT_EQ(Run(StartupScript, 0), 0);
    EXPECT_EQ(transcript.Entries(),
              Shown({{"Aquire a session", "Tressel Net in use by other process"}}) + Dots(28) +
                  kKeyAbort);
    EXPECT_EQ(BusSession, 0);

    // Must come before the second run: with the key hook gone, nothing would end a wait for a port
    // still held.
    holder.Release();
    transcript.onOutputCall = nullptr;
    transcript.Clear();
    EXPECT_EQ(Run(StartupScript, 0), 1) << "the port is free again";
}

TEST_F(ScriptRunner, KeyPressAbortsBetweenStepsAndLeavesTheSessionOpen) {
    SetAddress(kDemoOffice);
    // The press lands while the delay step is under way, after its text is shown and before its
    // message.
    transcript.onEntry = [](const std::string& entry) {
        if (entry == "status: Delay 100ms --> ") {
            OsPressKey();
        }
    };
    // The bus times add up to 14.96 + 2 × 6.56 + 7.12 = 35.2 ms; with the delay that is 135 whole
    // ticks. A second delay would bring it to at least 235.
    const std::uint32_t before = OsTickCount();
    EXPECT_EQ(Run(TemperatureScript, kTemperatureResultSize), 0);
    const Entries entries = transcript.Entries();
    // Guards the end() - 3 below, which would be out of range on a shorter transcript.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(Entries(entries.end() - 3, entries.end()),
              (Lines({"status: Delay 100ms --> ", "status: Session valid, delay 100ms complete\n",
                      "text: Aborting script due to key press"})))
        << "the step under way finishes; the next does not start";
    // One delay step of 100 ms, after 35 ms of bus time: the confirmed select 14.96 ms, the
    // recall and the convert 6.56 ms each, the power supply read before the convert 7.12 ms
    // (before the bus took time: 100 ms in all).
    EXPECT_EQ(OsTickCount() - before, 135u) << "one delay step ran";
    EXPECT_EQ(SessionOpen(), 1);
    // A press left pending would abort the next run too.
    EXPECT_FALSE(OsKeyPending()) << "the press was consumed";

    // The next script starts its own session over the one left open.
    const std::int32_t leftOpen = BusSession;
    // Left in place, the hook would press a key at the delay step again.
    transcript.onEntry = nullptr;
    EXPECT_EQ(Run(TemperatureScript, kTemperatureResultSize), 1);
    EXPECT_NE(BusSession, leftOpen);
    EXPECT_EQ(FloatAt(result), 21.5f);
}

TEST_F(ScriptRunner, UnknownOperationAbortsAndEndsTheSession) {
    // The first number past the known operations, one far above them, and a negative one that a
    // check of the upper bound alone would let through.
    for (std::int32_t operation : {kStepOperationCount, 99, -1}) {
        transcript.Clear();
        const ScriptStep script[] = {
            {OpAcquireSession, "Aquire a session"},
            {operation, "Do something else"},
            {OpFinished, "Finished"},
        };
        EXPECT_EQ(Run(script, 0), 0) << operation;
        // No dots are expected: an unknown operation is not retried.
        EXPECT_EQ(transcript.Entries(),
                  Shown({kAcquire, {"Do something else", "Tressel Step not known\n"}}) +
                      kErrorAbort)
            << operation;
        EXPECT_EQ(SessionOpen(), 0) << operation;
    }
}

TEST_F(ScriptRunner, DelayWithoutSessionAbortsAtOnceWithoutWaiting) {
    const ScriptStep script[] = {{OpDelay, "Delay 100ms"}, {OpFinished, "Finished"}};
    const std::uint32_t before = OsTickCount();
    EXPECT_EQ(Run(script, 0), 0);
    EXPECT_EQ(transcript.Entries(),
              Shown({{"Delay 100ms", "Error, session not valid."}}) + kErrorAbort);
    // The clock has not moved, so the session is checked before the 100 ms are spent.
    EXPECT_EQ(OsTickCount(), before);
}

TEST_F(ScriptRunner, StepTextFillingItsWholeFieldIsShownWhole) {
    ScriptStep script[1] = {};
    script[0].operation = OpFinished;
    // The runner has to stop at the field's size, not at a terminator.
    std::memset(script[0].text, 'x', sizeof script[0].text); // no terminator in the field
    EXPECT_EQ(Run(script, 0), 1);
    EXPECT_EQ(transcript.Entries(),
              Shown({{std::string(kStepTextSize, 'x'), "Operation complete"}}) +
                  Lines({"status: End script normally\n"}));
}

TEST_F(ScriptRunner, NoScriptIsAnAbortWithoutBusWork) {
    // Calls the runner directly, with no result buffer either; the abort line is all that is
    // shown.
    EXPECT_EQ(RunScript(nullptr, nullptr, 0), 0);
    EXPECT_EQ(transcript.Entries(), kErrorAbort);
}

} // namespace
