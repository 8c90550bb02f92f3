// The [remote_write] and [influx] tables: what they take, what they refuse in one line, and the
// secrets read from their files never shown in a status line.
#include "history/history_store.h"
#include "push/push_settings.h"
#include "push/remote_write_payload.h"
#include "push/store_pusher.h"
#include "settings/settings_table.h"
#include "tests/support/scratch_folder.h"
#include "tests/web/http_test_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Each call writes the same file name and loads it at once, so the cases must run one after the
// other within a folder.
bool Load(const ScratchFolder& folder, const std::string& text,
          const SettingsTable<PushSettings>& table, PushSettings* settings, std::string* error) {
    folder.Write("tressel.toml", text);
    return LoadPushSettings(folder.File("tressel.toml"), table, settings, error);
}

// Each row gives the table to read, the file's text and a part of the expected refusal. The rows
// cover wrong schemes, secrets inside a URL, ranges, settings that exclude or need each other,
// unknown names and unreadable files.
TEST(PushSettingsFile, RefusesInOneLineWhatCannotBeUsed) {
    const struct {
        const char* table;
        const char* text;
        const char* refusal; // empty: taken
    } cases[] = {
        {"remote_write", "[remote_write]\nurl = \"http://127.0.0.1:9090/api/v1/write\"\n", ""},
        {"influx",
         "[influx]\nurl = \"https://db:8086/api/v2/write?org=o&bucket=b\"\ntoken = \"t\"\n", ""},
        {"remote_write", "[remote_write]\nurl = \"ftp://h/x\"\n", "must start with http://"},
        {"remote_write", "[remote_write]\nurl = \"http://me:secret@h/api/v1/write\"\n",
         "must not hold a user or password"},
        {"influx", "[influx]\nurl = \"http://h:8086/query?db=x\"\n", "must end in /write"},
        {"influx", "[influx]\nurl = \"http://h:8086/write?db=x&u=me&p=secret\"\n",
         "must not hold a password"},
        {"remote_write", "[remote_write]\nurl = \"http://h/w\"\nbatch_size = 0\n",
         "'batch_size' must be a whole number from 1 to 100000"},
        {"remote_write", "[remote_write]\nurl = \"http://h/w\"\npassword = \"p\"\n",
         "a password needs 'username'"},
        {"remote_write", "[remote_write]\nurl = \"http://h/w\"\nusername = \"u\"\ntoken = \"t\"\n",
         "not both"},
        {"remote_write", "[remote_write]\ntoken = \"t\"\n", "'url' is missing"},
        {"remote_write", "[remote_write]\nurl = \"http://h/w\"\nbatch = 5\n",
         "unknown setting 'batch'"},
        {"remote_write", "[remote_write]\nurl = \"http://h/w\"\ntoken_file = \"/nonexistent\"\n",
         "remote_write: token_file: cannot read /nonexistent"},
    };
    ScratchFolder folder("tressel-push-settings");
    for (const auto& c : cases) {
        // Fresh for each case: settings or an error left from the row before could otherwise make
        // the next one pass.
        PushSettings settings;
        std::string error;
        const auto& table =
            std::string(c.table) == "influx" ? kInfluxSettingsTable : kRemoteWriteSettingsTable;
        const bool taken = Load(folder, c.text, table, &settings, &error);
        if (std::string(c.refusal).empty()) {
            EXPECT_TRUE(taken) << c.text << error;
            EXPECT_TRUE(settings.enabled);
        } else {
            EXPECT_FALSE(taken) << c.text;
            // Only a part of the message is compared, so its wording around that part may change
            // without touching the table.
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.text << " -> " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            // Two of the refused URLs hold the word "secret", one as the password before the host
            // and one as the query's p parameter. The refusal must name the trouble without
            // repeating the URL's secret.
            EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        }
    }
}

// The password from its file goes to the receiver only: the pusher's status lines, with no
// receiver to answer, name the URL and the trouble and never the secret.
TEST(PushSettingsFile, SecretsFromFilesAreNeverInAStatusLine) {
    ScratchFolder folder("tressel-push-secret");
    // The file ends in a newline, as editors leave it, and the loaded password is expected without
    // it; sent along, the newline would be part of the password.
    folder.Write("password", "s3cr3t-pass\n");
    const int port = FreeLoopbackPort(); // nothing listens there
    PushSettings settings;
    std::string error;
    ASSERT_TRUE(Load(folder,
                     "[remote_write]\nurl = \"http://127.0.0.1:" + std::to_string(port) +
                         "/api/v1/write\"\nusername = \"me\"\npassword_file = \"" +
                         folder.File("password") + "\"\n",
                     kRemoteWriteSettingsTable, &settings, &error))
        << error;
    EXPECT_EQ(settings.password, "s3cr3t-pass");

    auto store = HistoryStore::Open(folder.File("h.sqlite"), 1, &error);
    ASSERT_NE(store, nullptr) << error;
    // The output's name and the key "k" are noted in the store before a pusher is made with the
    // same key.
    ASSERT_TRUE(store->NoteDeliveriesFor("remote_write", "k"));
    std::vector<std::string> lines;
    // Guards `lines` against the callback, which may run on another thread than the test. Both are
    // declared before the pusher and so are destroyed after it, which keeps the captured
    // references valid even when an assertion leaves the test early.
    std::mutex mutex;
    StorePusher pusher(settings, RemoteWriteFormat(), store->Path(), "k",
                       [&](const std::string& line) {
                           std::lock_guard<std::mutex> lock(mutex);
                           lines.push_back(line);
                       });
    ASSERT_TRUE(pusher.Start(&error)) << error;
    // Time for an attempt to fail and be reported. The test does not demand that a line came in
    // this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pusher.Stop();
    // Added after Stop() and without the lock, which relies on no callback running any more. It
    // also gives the loop below at least one line to check.
    lines.push_back(pusher.StatusText());
    for (const std::string& line : lines) {
        // The start of the password is searched for, so a line that showed it cut short would fail
        // as well.
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
        EXPECT_NE(line.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << line;
    }
}

} // namespace
