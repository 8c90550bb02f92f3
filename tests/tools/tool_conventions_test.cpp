// What every tool and command answers the same way: --help and --version on stdout with status 0,
// bad usage on stderr with status 2, negative answers with status 1 and a message on stderr.
#include "tests/support/child_process.h"

#include "platform/zolt/port_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kTag = TRESSEL_TAG_PATH;
const std::string kBus = TRESSEL_BUS_PATH;

// For a path without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is
// returned.
std::string ToolName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

class ToolConventions : public ::testing::Test {
  protected:
    // The bus tool sees `network` (a network file's text) on a port of its own lock folder.
    Finished Run(const std::string& tool, const std::vector<std::string>& args,
                 const std::string& network = "[bus]\nseed = 1\n") {
        // The settings are made in this process and inherited by the child, so they must be in
        // place before RunChild. ZOLT_PORT is cleared so that a value from the caller's shell
        // cannot move the tool to another port.
        const std::string path = dir_.WriteBytes("network.toml", {network.begin(), network.end()});
        setenv("ZOLT_NETWORK", path.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        unsetenv("ZOLT_PORT");
        return RunChild(tool, args);
    }

    // gtest builds a new fixture for each test, so the network file and lock folder are not shared
    // between tests.
    ScratchFolder dir_;
};

TEST_F(ToolConventions, HelpAndVersionOnEveryToolAndCommand) {
    struct Case {
        std::string tool;
        std::vector<std::string> command; // empty: the tool itself
    };
    const std::vector<Case> cases = {
        {kTag, {}},         {kTag, {"list"}}, {kTag, {"walk"}}, {kTag, {"name"}}, {kBus, {}},
        {kBus, {"search"}}, {kBus, {"read"}}, {kBus, {"run"}},  {kBus, {"raw"}},
    };
    for (const Case& c : cases) {
        const std::string name = ToolName(c.tool);
        // For the list command this gives "Usage: tressel-tag list"; for the tool itself, "Usage:
        // tressel-tag COMMAND".
        const std::string usage =
            "Usage: " + name + (c.command.empty() ? " COMMAND" : " " + c.command[0]);
        SCOPED_TRACE(usage);

        std::vector<std::string> help = c.command;
        help.push_back("--help");
        const Finished helped = Run(c.tool, help);
        EXPECT_EQ(helped.status, 0);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // help begins with the usage line.
        EXPECT_EQ(helped.out.rfind(usage, 0), 0u) << helped.out;
        // The tool's own help must mention --version, while a command's help must have a line that
        // starts with "Exit status: ".
        EXPECT_NE(c.command.empty() ? helped.out.find("--version")
                                    : helped.out.find("\nExit status: "),
                  std::string::npos)
            << helped.out;
        EXPECT_EQ(helped.err, "");

        std::vector<std::string> version = c.command;
        version.push_back("--version");
        const Finished versioned = Run(c.tool, version);
        EXPECT_EQ(versioned.status, 0);
        // A command answers with the version of its tool: the command's name does not appear in
        // the line.
        EXPECT_EQ(versioned.out, name + " " + TRESSEL_VERSION + "\n");
        EXPECT_EQ(versioned.err, "");
    }
}

TEST_F(ToolConventions, UsageAndExitStatus) {
    // A device is placed on the shorted bus, so the cases that use it must report the short and
    // not a missing device.
    const std::string shorted = "[bus]\nshorted = true\n\n[[device]]\nrom = \"10000000000001A2\"\n"
                                "kind = \"temperature\"\n";
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        int status;
        std::string err; // the start of what stderr says
        // Rows that leave this out run on a bus without devices. The read rows that expect 2
        // therefore also show that a bad argument is reported ahead of the device being missing.
        std::string network = "[bus]\nseed = 1\n";
    };
    // Each text is only the start of the message, and some stop in the middle of a word or
    // sentence; the rest of the wording may change without breaking a row. The order of the fields
    // is tool, arguments, status, message and, where needed, network.
    const std::vector<Case> cases = {
        // Bad usage: 2, the problem and where to read more.
        {kTag, {}, 2, "Usage: tressel-tag COMMAND"},
        {kTag, {"fly"}, 2, "tressel-tag: unknown command 'fly' (try 'tressel-tag --help')"},
        {kTag, {"list"}, 2, "tressel-tag: list: expects one FILE (try 'tressel-tag list --help')"},
        {kTag, {"walk"}, 2, "tressel-tag: walk: expects one FILE (try 'tressel-tag walk --help')"},
        {kTag, {"name"}, 2, "tressel-tag: name: expects at least one CODE (try 'tressel-tag name"},
        {kBus, {}, 2, "Usage: tressel-bus COMMAND"},
        {kBus, {"fly"}, 2, "tressel-bus: unknown command 'fly' (try 'tressel-bus --help')"},
        {kBus, {"search", "x"}, 2, "tressel-bus: search: unexpected 'x' (try 'tressel-bus search"},
        {kBus, {"read"}, 2, "tressel-bus: read: expects the ROM of the device to read (try "},
        {kBus, {"read", "12"}, 2, "tressel-bus: read: bad ROM '12'"},
        {kBus,
         {"read", "10000000000001A2", "10000000000001A2"},
         2,
         "tressel-bus: read: expects one ROM"},
        {kBus,
         {"read", "1000000000000100"},
         2,
         "tressel-bus: read: ROM 1000000000000100 cannot be selected"},
        {kBus, {"read", "10000000000001A2", "--via"}, 2, "tressel-bus: read: --via needs a value"},
        {kBus,
         {"read", "10000000000001A2", "--via", "20000000000003A4:side"},
         2,
         "tressel-bus: read: bad --via '20000000000003A4:side'"},
        {kBus, {"read", "10000000000001A2", "--unit", "R"}, 2, "tressel-bus: read: bad --unit 'R'"},
        {kBus,
         {"read", "10000000000001A2", "--page", "256"},
         2,
         "tressel-bus: read: bad --page '256'"},
        {kBus,
         {"read", "10000000000001A2", "--fast"},
         2,
         "tressel-bus: read: unknown option '--fast'"},
        {kBus,
         {"run"},
         2,
         "tressel-bus: run: expects a SCRIPT (tressel-bus run --list names them)"},
        {kBus, {"run", "Nope"}, 2, "tressel-bus: run: unknown script 'Nope'"},
        {kBus, {"raw"}, 2, "tressel-bus: raw: expects at least one STEP (try 'tressel-bus raw"},
        // Negative answers: 1 and the reason.
        {kBus, {"search"}, 1, "tressel-bus: search: no device answered on port 1"},
        {kBus, {"search", "--all"}, 1, "tressel-bus: search: no device answered on port 1"},
        {kBus, {"search"}, 1, "tressel-bus: the bus on port 1 is shorted", shorted},
        {kBus,
         {"read", "10000000000001A2"},
         1,
         "tressel-bus: the bus on port 1 is shorted",
         shorted},
        {kBus,
         {"search"},
         1,
         "tressel-bus: port 1 (type 9) is not available",
         "[bus]\nunavailable_ports = [1]\n"},
    };
    for (const Case& c : cases) {
        std::string trace = ToolName(c.tool);
        for (const std::string& arg : c.args)
            trace += " " + arg;
        SCOPED_TRACE(trace);
        const Finished run = Run(c.tool, c.args, c.network);
        EXPECT_EQ(run.status, c.status);
        // Holds for both kinds of failure: nothing may reach stdout, so a script reading it never
        // takes an error for a result.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
}

TEST_F(ToolConventions, FileThatIsNotATagIsSaidOnStandardError) {
    const std::string path = dir_.WriteBytes("notes.txt", {'h', 'e', 'l', 'l', 'o'});
    const Finished run = Run(kTag, {"list", path});
    // The command line itself is right, so this is a negative answer with status 1, not bad usage
    // with status 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tressel-tag: " + path + ": not a tag: it does not start with C2 CF\n");
}

TEST_F(ToolConventions, BusyPortNamesItsHolderAndAnotherPort) {
    // This process holds port 1 in the lock folder the tool will use.
    setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    int lock = -1;
    // The folder has to be set before this call, or the lock would be taken somewhere the child
    // does not look. A failure ends the test, since without the lock the tool would find the port
    // free.
    ASSERT_EQ(zolt::AcquirePortLock(1, &lock), zolt::LockResult::Acquired);
    const Finished run = Run(kBus, {"search"});
    // Released as soon as the child has finished and before the checks, so a failed expectation
    // cannot leave the port held.
    zolt::ReleasePortLock(&lock);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string holder = "port 1 is in use by process " + std::to_string(getpid()) + " (";
    EXPECT_NE(run.err.find(holder), std::string::npos) << run.err;
    // The message must offer a setting that works; the second half of the test follows this very
    // hint.
    EXPECT_NE(run.err.find("ZOLT_PORT=2,9"), std::string::npos) << run.err;

    // The other port is free.
    setenv("ZOLT_PORT", "2,9", 1);
    // Calls RunChild directly because Run would clear ZOLT_PORT again. The network file and lock
    // folder set by the earlier Run still apply.
    const Finished other = RunChild(kBus, {"search"});
    // The environment belongs to the whole test process, so the setting is removed before other
    // tests start children.
    unsetenv("ZOLT_PORT");
    EXPECT_EQ(other.status, 1); // the bus is empty, but the port was had
    EXPECT_EQ(other.err, "tressel-bus: search: no device answered on port 2\n");
}

} // namespace
