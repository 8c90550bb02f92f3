// `tressel-bus run`: bad usage, and what it prints for a script that ends and one that aborts.
#include "script_fixture.h"

#include "script/script_catalogue.h"
#include "tools/tressel-bus/run_command.h"

#include <string>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command inside the test process with both output streams captured, so a test can judge
// the exit status, stdout and stderr separately.
class RunCommand : public ScriptTest {
  protected:
    Outcome Invoke(std::vector<std::string> args) {
        // "run" takes the place of the program name in argv[0], so {"--list"} becomes an argc of
        // 2.
        args.insert(args.begin(), "run");
        // The pointers lead into the strings of args, so argv is filled only after the insert,
        // which may move them, and args must stay unchanged until the command returns.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        // The closing null matches what main receives. It is not counted, because argc is taken
        // from args and not from argv.
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int status = RunScriptCommand(static_cast<int>(args.size()), argv.data());
        // Both captures must be ended here: googletest allows one capture per stream at a time,
        // and some tests call Invoke twice.
        Outcome o{status, ::testing::internal::GetCapturedStdout(),
                  ::testing::internal::GetCapturedStderr()};
        return o;
    }
};

TEST_F(RunCommand, BadUsageIsRefusedBeforeTheBus) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The values sit just outside what is accepted: "0" is half a hex pair, "0G" has a digit that
    // is not hex, and 0102030405 is five bytes where four fit. The last row shows that a good
    // first assignment does not excuse a bad second one to the same variable.
    const Case cases[] = {
        {{}, "expects a SCRIPT"},
        {{"NoSuchScript"}, "unknown script 'NoSuchScript'"},
        {{"CountScript", "Nope=01"}, "unknown variable 'Nope'"},
        {{"CountScript", "TsSensor=01"}, "unknown variable 'TsSensor'"},
        {{"CountScript", "InitState"}, "expected VARIABLE=VALUE"},
        {{"CountScript", "ChannelMask=0"}, "ChannelMask needs hex bytes"},
        {{"CountScript", "ChannelMask=0G"}, "ChannelMask needs hex bytes"},
        {{"CountScript", "ChannelMask=0102030405"}, "ChannelMask holds at most 4 bytes"},
        {{"CountScript", "TsNetAddress=0102"}, "TsNetAddress needs 16 hex digits"},
        {{"CountScript", "TsNetAddress=D6000000004711A2", "TsNetAddress=%s%s%n"},
         "TsNetAddress needs 16 hex digits"},
    };
    for (const Case& c : cases) {
        const Outcome o = Invoke(c.args);
        // Status 2 is kept for bad usage; a script that starts and then aborts gives 1.
        EXPECT_EQ(o.status, 2) << c.says;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "") << c.says;
    }
}

TEST_F(RunCommand, ListNamesTheScriptsItAccepts) {
    const Outcome o = Invoke({"--list"});
    EXPECT_EQ(o.status, 0);
    std::string names;
    // The expected text is built from the catalogue itself, so a new script needs no change here,
    // but the order of the printed names counts.
    for (const CatalogueEntry& entry : ScriptCatalogue) {
        ASSERT_NE(FindCatalogueScript(entry.name), nullptr) << entry.name;
        names += std::string(entry.name) + "\n";
    }
    EXPECT_EQ(o.out, names);
    EXPECT_EQ(o.err, "");
}

TEST_F(RunCommand, NormalEndPrintsEveryLineTheResultAndItsBytes) {
    const Outcome t = Invoke({"TemperatureScript", "TsNetAddress=D6000000004711A2"});
    EXPECT_EQ(t.status, 0) << t.err;
    // rfind with position 0 can match only at the very start, which makes this a prefix test. What
    // is printed between this prefix and the ending below is left open.
    EXPECT_EQ(t.out.rfind("status: Aquire a session --> \n"
                          "status: Session aquired\\n\n"
                          "status: Select and verify device --> \n"
                          "status: D6000000004711A2 Device found and selected\\n\n",
                          0),
              0u)
        << t.out;
    // The doubled backslash expects a visible backslash and n: a newline inside the status text is
    // printed escaped, and the real newline after it ends the output line. The float 21.5 has the
    // bits 0x41AC0000, hence the byte order 00 00 AC 41.
    const std::string end = "status: Read the temperature --> \n"
                            "status: Temperature read success:  21.5 C,  70.7 F\\n\\n\n"
                            "status: Release the session --> \n"
                            "status: Tressel Net released\\n\n"
                            "status: Finished --> \n"
                            "status: Operation complete\\n\n"
                            "status: End script normally\\n\n"
                            "result: 1\n"
                            "bytes: 0000AC41\n"; // 21.5 as a little-endian float
    // Without this check a shorter output would make the subtraction wrap around, and substr would
    // throw instead of reporting a failed test.
    ASSERT_GE(t.out.size(), end.size());
    EXPECT_EQ(t.out.substr(t.out.size() - end.size()), end);
}

TEST_F(RunCommand, AbortPrintsTheTextLineAndExitsWithOne) {
    const Outcome o = Invoke({"TemperatureScript", "TsNetAddress=0100000000000011"});
    EXPECT_EQ(o.status, 1);
    const std::string end = "status: 0100000000000011 Error, could not find device\\n\n"
                            "text: Aborting script due to non-recoverable error\n"
                            "result: 0\n"
                            "bytes: 00000000\n";
    ASSERT_GE(o.out.size(), end.size());
    EXPECT_EQ(o.out.substr(o.out.size() - end.size()), end);

    // The pump switch is no counter: it is selected, then its answers fail the counter's CRC.
    const Outcome c = Invoke({"CountScript", "TsNetAddress=CF00000000C419A3", "InitState=00"});
    EXPECT_EQ(c.status, 1);
    // The counter result is 16 bytes, so an aborted run still prints 32 zero digits.
    EXPECT_NE(c.out.find("status: Error, reading counter value\\n\n"
                         "text: Aborting script due to non-recoverable error\n"
                         "result: 0\n"
                         "bytes: " +
                         std::string(32, '0') + "\n"),
              std::string::npos)
        << c.out;
}

TEST_F(RunCommand, VariablesAreStoredInOrderAndTheCatalogueSizeIsUsed) {
    // InitState keeps the bytes in the order typed, while the status lines print a ROM last byte
    // first: A1115E00000000E2 comes out as E2000000005E11A1.
    const Outcome o = Invoke({"RomSwitchScript", "InitState=A1115E00000000E2A13C5E00000000E2"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("status: E2000000005E11A1 switch OFF\\n\n"
                         "status: E2000000005E3CA1 switch ON\\n\n"),
              std::string::npos)
        << o.out;
    // The second ROM is the one that is ON, so bit 1 is set and the first byte is 02. With the 98
    // zeros that makes 100 digits, a result of 50 bytes.
    EXPECT_NE(o.out.find("bytes: 02" + std::string(98, '0') + "\n"), std::string::npos) << o.out;

    const Outcome d = Invoke({"DiscoveryScript"});
    EXPECT_EQ(d.status, 0);
    EXPECT_NE(d.out.find("text: Tag file found on E2000000005E3CA1\n"), std::string::npos);
    const std::size_t bytes = d.out.find("bytes: ");
    ASSERT_NE(bytes, std::string::npos);
    // The sum is 7 characters for "bytes: ", 2048 digits and the final newline, so the bytes line
    // must also be the last one.
    EXPECT_EQ(d.out.size() - bytes, 7 + 2 * 1024 + 1u) << "the whole 1024-byte result";
}

} // namespace
