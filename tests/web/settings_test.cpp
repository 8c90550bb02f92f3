// The [http] table and --http: what is accepted, what is refused with which message, and when
// a token is needed; the bearer token check; the once-a-minute log.
#include "core/rate_limited_log.h"
#include "web/bearer_token.h"
#include "web/http_settings.h"

#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One text for ApplyHttpAddress and what should come of it; address and port are compared just
// when ok is true.
struct AddressCase {
    const char* text;
    bool ok;
    const char* address = ""; // when ok
    int port = 0;
};

TEST(HttpSettings, AddressForms) {
    const AddressCase cases[] = {
        {.text = "127.0.0.1:9731", .ok = true, .address = "127.0.0.1", .port = 9731},
        {.text = "localhost:9731", .ok = true, .address = "127.0.0.1", .port = 9731},
        {.text = "[::1]:8080", .ok = true, .address = "::1", .port = 8080},
        {.text = "0.0.0.0:0", .ok = true, .address = "0.0.0.0", .port = 0},
        {.text = "::1:8080", .ok = false},
        {.text = "127.0.0.1", .ok = false},
        {.text = "127.0.0.1:", .ok = false},
        {.text = "127.0.0.1:65536", .ok = false},
        {.text = "127.0.0.1:-1", .ok = false},
        {.text = "example.org:80", .ok = false},
        {.text = "127.0.0.1:80x", .ok = false},
    };
    for (const AddressCase& c : cases) {
        HttpSettings settings;
        std::string error;
        EXPECT_EQ(ApplyHttpAddress(c.text, &settings, &error), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_TRUE(settings.enabled);
            EXPECT_EQ(settings.address, c.address) << c.text;
            EXPECT_EQ(settings.port, c.port) << c.text;
        } else {
            // A refused text must leave the server off and say why.
            EXPECT_FALSE(settings.enabled) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

// A file's text and the start of its error message, without the path that comes before it.
struct FileCase {
    const char* toml;
    const char* error = ""; // empty: accepted
};

// Writes each text to the same file, loads it and compares the error with the path followed by the
// expected start. A file without an [http] table is accepted, whatever other tables it has.
TEST(HttpSettings, TableIsCheckedSettingBySetting) {
    // Messages give line and column counted from 1, and the column is that of the value even when
    // the key is at fault: in 'port = 1' the value stands at column 8. Control characters from the
    // file come out escaped, so that a message stays on one line.
    const FileCase cases[] = {
        {.toml = "[mqtt]\nurl = \"mqtt://h\"\n", .error = ""},
        {.toml = "[http]\nlisten = \"127.0.0.1:9731\"\nidle_timeout = 10\n", .error = ""},
        {.toml = "[http]\nlisten = 9731\n", .error = ":2:10: 'listen' must be a text in quotes"},
        {.toml = "[http]\nlisten = \"nowhere:1\"\n", .error = ":2:10: 'listen': 'nowhere' is no"},
        // Found by the fuzzer: the address was quoted line ends and all.
        {.toml = "http = { listen = \"localhost\\n\\n:1\" }\n",
         .error = ":1:19: 'listen': 'localhost\\n\\n' is no numeric IP address"},
        {.toml = "[http]\nport = 1\n", .error = ":2:8: unknown setting 'port' in [http]"},
        {.toml = "[http]\n\"a\\tb\\u0001\" = 1\n",
         .error = ":2:16: unknown setting 'a\\tb\\x01' in [http]"},
        {.toml = "[http]\nmax_connections = 0\n",
         .error = ":2:19: 'max_connections' must be a whole number from 1 to 1000"},
        {.toml = "[http]\nidle_timeout = \"10\"\n",
         .error = ":2:16: 'idle_timeout' must be a whole number from 5 to 3600"},
        {.toml = "http = 1\n", .error = ":1:8: 'http' must be a table: [http]"},
        {.toml = "[http\n", .error = ":1:"},
    };
    ScratchFolder folder;
    for (const FileCase& c : cases) {
        const std::string path = folder.Write("tressel.toml", c.toml);
        HttpSettings settings;
        std::string error;
        const bool ok = LoadHttpSettingsFile(path, &settings, &error);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(ok) << c.toml << error;
        } else {
            EXPECT_FALSE(ok) << c.toml;
            // Only the start is compared. For the unclosed table that is just the line number,
            // which leaves the column and the wording open.
            EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << c.toml << " gave " << error;
        }
    }
}

// The two sources are merged setting by setting: the command line replaces the address and port,
// but max_connections = 7 from the file stays.
TEST(HttpSettings, CommandLineOverridesTheFileAndStaysOffWithoutEither) {
    ScratchFolder folder;
    const std::string path =
        folder.Write("tressel.toml", "[http]\nlisten = \"127.0.0.1:9731\"\nmax_connections = 7\n");
    HttpSettings settings;
    std::string error;
    ASSERT_TRUE(LoadHttpSettings(path, "[::1]:9000", &settings, &error)) << error;
    EXPECT_EQ(settings.address, "::1");
    EXPECT_EQ(settings.port, 9000);
    EXPECT_EQ(settings.maxConnections, 7);

    HttpSettings off;
    // A missing file is no error. With no address on the command line either, loading succeeds and
    // the server stays off.
    ASSERT_TRUE(LoadHttpSettings(folder.File("missing.toml"), "", &off, &error)) << error;
    EXPECT_FALSE(off.enabled);
}

TEST(HttpSettings, AnyAddressButTheLoopbackOnesNeedsAToken) {
    ScratchFolder folder;
    const std::string token = folder.Write("token", "s3cret-token-0123\r\n");
    // Nothing is left of this one once its line end is taken off, so it counts as empty and not as
    // too short.
    const std::string empty = folder.Write("empty", "\n");
    // 15 characters: short enough to guess.
    const std::string shortToken = folder.Write("short", "s3cret-token-01\n");
    // A FIFO would hold the start up for ever if it were opened to wait for a writer.
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* address;
        std::string tokenFile;
        const char* error = ""; // empty: accepted
    };
    const Case cases[] = {
        {.address = "127.0.0.1:1", .tokenFile = "", .error = ""},
        {.address = "[::1]:1", .tokenFile = "", .error = ""},
        {.address = "127.0.0.2:1", .tokenFile = "", .error = "needs a bearer token"},
        {.address = "0.0.0.0:1", .tokenFile = "", .error = "needs a bearer token"},
        {.address = "0.0.0.0:1", .tokenFile = token, .error = ""},
        {.address = "0.0.0.0:1", .tokenFile = empty, .error = "is empty"},
        {.address = "0.0.0.0:1", .tokenFile = shortToken, .error = "shorter than 16 characters"},
        {.address = "0.0.0.0:1", .tokenFile = folder.File("none"), .error = "cannot read"},
        {.address = "0.0.0.0:1", .tokenFile = fifo, .error = "not a regular file"},
        {.address = "0.0.0.0:1", .tokenFile = folder.Path(), .error = "it is a folder"},
    };
    for (const Case& c : cases) {
        HttpSettings settings;
        settings.tokenFile = c.tokenFile;
        std::string error;
        // This step must succeed in every case, those refused later included: the address alone is
        // valid, and the need for a token is checked in FinishHttpSettings.
        ASSERT_TRUE(ApplyHttpAddress(c.address, &settings, &error));
        const bool ok = FinishHttpSettings(&settings, &error);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(ok) << c.address << ": " << error;
        } else {
            EXPECT_FALSE(ok) << c.address;
            // Searched for anywhere in the message, not at its start as in the file cases above.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    HttpSettings settings;
    settings.tokenFile = token;
    std::string error;
    ASSERT_TRUE(ApplyHttpAddress("0.0.0.0:1", &settings, &error));
    // FinishHttpSettings also reads the file and fills in settings.token, so it has to run before
    // the token is used.
    ASSERT_TRUE(FinishHttpSettings(&settings, &error));
    EXPECT_EQ(settings.token, "s3cret-token-0123"); // the line end is no part of it
}

// Checks the Authorization header's value against one token. The near misses matter most: one
// character short, one too many, the last one changed, other case and a trailing space must all
// fail, as a comparison of prefixes alone would let some of them through. A null header stands for
// a request without one.
TEST(BearerToken, OnlyTheExactTokenAfterTheSchemeMatches) {
    const std::string token = "abc123";
    struct Case {
        const char* header = nullptr;
        bool matches = false;
    };
    const Case cases[] = {
        {.header = "Bearer abc123", .matches = true},
        {.header = nullptr, .matches = false},
        {.header = "", .matches = false},
        {.header = "Bearer ", .matches = false},
        {.header = "Bearer abc12", .matches = false},
        {.header = "Bearer abc1234", .matches = false},
        {.header = "Bearer abc124", .matches = false},
        // The scheme's name in any case (RFC 7235), and more than one space after it.
        {.header = "bearer abc123", .matches = true},
        {.header = "BEARER abc123", .matches = true},
        {.header = "Bearer   abc123", .matches = true},
        {.header = "Bearerabc123", .matches = false},
        {.header = "Bearer abc123 ", .matches = false},
        {.header = "Bearer ABC123", .matches = false}, // the token itself is exact
        {.header = "Basic abc123", .matches = false},
        {.header = "abc123", .matches = false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BearerTokenMatches(c.header, token), c.matches)
            << (c.header ? c.header : "(none)");
    }
    // After the scheme nothing is left, which equals the empty token, so a plain comparison would
    // say yes; the empty token has to be refused on its own.
    EXPECT_FALSE(BearerTokenMatches("Bearer ", "")); // no token configured matches nothing
}

// Drives the log with a clock moved by hand, so the minute passes without waiting and the times
// are exact.
TEST(RateLimitedLog, OneLineAMinuteAndTheHeldBackCounted) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::string> said;
    // The clock is captured by reference: moving now forward below is what the log sees at its
    // next call.
    RateLimitedLog log([&] { return now; }, [&](const std::string& line) { said.push_back(line); });
    log.Say("first");
    // These lines come 1 to 50 s after the first, all within its minute, so they are counted and
    // not written.
    for (int i = 0; i < 50; ++i) {
        now += std::chrono::seconds(1);
        log.Say("again");
    }
    // Now exactly 60 s have passed since the first line, which is enough for the next one to be
    // written.
    now += std::chrono::seconds(10);
    log.Say("bad\x1b[2Jbyte\n");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "first");
    // The escape byte and the line end are written out as \x1b and \x0a, so a message can't split
    // a log line or steer a terminal. The number held back is added to the first line written
    // after them.
    EXPECT_EQ(said[1], "bad\\x1b[2Jbyte\\x0a (50 more held back)");
    // The count is still 50 after it was reported: writing a line does not reset what HeldBack
    // returns.
    EXPECT_EQ(log.HeldBack(), 50u);
}

} // namespace
