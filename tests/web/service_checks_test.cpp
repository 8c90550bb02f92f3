// The monitor as systemd, a load balancer and a log shipper see it, on real runs: the
// notifications on a fake NOTIFY_SOCKET (a datagram socket this test reads) and /readyz, while
// the scan runs and while another process holds the bus port, which hangs the pass under way;
// and its stderr as JSON lines, read by Qt's JSON parser.
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A datagram socket in `folder` standing in for systemd's: a thread takes every message as it
// comes, so the program's sends never wait.
class NotifySocket {
  public:
    explicit NotifySocket(const ScratchFolder& folder) : path_(folder.File("notify.sock")) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        bound_ = fd_ >= 0 && path_.size() < sizeof(address.sun_path) &&
                 bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        reader_ = std::thread([this] { Read(); });
    }
    ~NotifySocket() {
        done_ = true;
        reader_.join();
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Bound() const { return bound_; }
    std::string Setting() const { return "NOTIFY_SOCKET=" + path_; }
    std::vector<std::string> Messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    // Messages so far that hold a watchdog ping.
    int Pings() const {
        int pings = 0;
        for (const std::string& message : Messages()) {
            pings += message.find("WATCHDOG=1") != std::string::npos ? 1 : 0;
        }
        return pings;
    }

  private:
    void Read() {
        char buffer[4096];
        while (!done_) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) {
                continue;
            }
            const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
            if (got > 0) {
                const std::lock_guard lock(mutex_);
                messages_.emplace_back(buffer, static_cast<std::size_t>(got));
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::thread reader_;
};

// True once someone else holds the lock on `path` (at most five seconds).
bool HeldByAnother(const std::string& path) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            const bool busy = flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            close(file);
            if (busy) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Polls /readyz until its status is `status` (at most `seconds`); the last answer.
HttpAnswer ReadyzUntil(int port, int status, int seconds) {
    HttpAnswer answer;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        answer = Get(port, "/readyz");
        if (answer.status == status) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return answer;
}

TEST(ServiceChecks, ReadyAfterTheStartThenAStatusAndAPingAfterEveryPassThenStopping) {
    ScratchFolder folder("tressel-notify");
    NotifySocket systemd(folder);
    ASSERT_TRUE(systemd.Bound());
    ChildProcess sensor(TRESSEL_SENSOR_PATH,
                        InFolder(folder, {"--headless", "--passes", "3", "--no-history"},
                                 {"TRESSEL_VIRTUAL_CLOCK=1", systemd.Setting()}));
    const Finished run = sensor.Wait(60);
    ASSERT_EQ(run.status, 0) << run.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the last datagram read

    const std::vector<std::string> messages = systemd.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].rfind("READY=1\n", 0), 0u) << messages[0];
    EXPECT_EQ(messages[0].find("WATCHDOG"), std::string::npos) << "a ping before any pass";
    for (int pass = 1; pass <= 3; ++pass) {
        const std::string& message = messages[pass];
        SCOPED_TRACE(message);
        // The virtual clock starts at 2024-03-01 08:00:00 local time, which is UTC here.
        EXPECT_EQ(
            message.rfind("STATUS=pass " + std::to_string(pass) + " ended at 2024-03-01T08:", 0),
            0u);
        EXPECT_NE(message.find("\nWATCHDOG=1"), std::string::npos);
    }
    EXPECT_EQ(messages[4].rfind("STOPPING=1\n", 0), 0u) << messages[4];
}

TEST(ServiceChecks, AHungBusStopsThePingsAndTurnsReadyzTo503UntilPassesEndAgain) {
    constexpr int kHoldSeconds = 8;
    ScratchFolder folder("tressel-hung");
    NotifySocket systemd(folder);
    ASSERT_TRUE(systemd.Bound());
    const int port = FreeLoopbackPort();
    ChildProcess sensor(
        TRESSEL_SENSOR_PATH,
        InFolder(folder,
                 {"--headless", "--no-history", "--http", "127.0.0.1:" + std::to_string(port)},
                 {"TRESSEL_VIRTUAL_CLOCK=1", systemd.Setting()}));
    const HttpAnswer healthy = ReadyzUntil(port, 200, 60);
    ASSERT_EQ(healthy.status, 200) << healthy.body;
    EXPECT_NE(healthy.body.find("\"ready\":true"), std::string::npos) << healthy.body;
    EXPECT_GT(systemd.Pings(), 0);

    // Another process takes the port: the next session start waits for it.
    ChildProcess holder(
        "/usr/bin/flock",
        InFolder(folder, {folder.File("zolt-port-1.lock"), "sleep", std::to_string(kHoldSeconds)}));
    ASSERT_TRUE(HeldByAnother(folder.File("zolt-port-1.lock")));
    const HttpAnswer hung = ReadyzUntil(port, 503, kHoldSeconds - 1);
    ASSERT_EQ(hung.status, 503) << hung.body;
    EXPECT_NE(hung.body.find("scan intervals"), std::string::npos) << hung.body;
    EXPECT_EQ(Get(port, "/healthz").status, 200) << "alive, only not ready";
    // While the bus hangs, no ping: systemd's watchdog would run out.
    const int pingsWhenHung = systemd.Pings();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(systemd.Pings(), pingsWhenHung);

    holder.Wait(kHoldSeconds + 10);
    const HttpAnswer again = ReadyzUntil(port, 200, 30);
    EXPECT_EQ(again.status, 200) << again.body;
    // The datagram of the pass that made it ready again may still be on its way.
    for (int i = 0; i < 100 && systemd.Pings() == pingsWhenHung; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(systemd.Pings(), pingsWhenHung) << "the pings came back with the passes";
    sensor.Signal(SIGTERM);
    EXPECT_EQ(sensor.Wait(30).status, 0);
}

TEST(ServiceChecks, ReadyzSaysSoWhenTheHistoryStoreCannotBeWritten) {
    ScratchFolder folder("tressel-ready-store");
    // No SQLite file: refused at the start, and scanning goes on without history.
    const std::string history = folder.Write("history.sqlite", "not a database, only text\n");
    const int port = FreeLoopbackPort();
    ChildProcess sensor(TRESSEL_SENSOR_PATH, InFolder(folder,
                                                      {"--headless", "--history", history, "--http",
                                                       "127.0.0.1:" + std::to_string(port)},
                                                      kVirtualClock));
    // Until a pass has ended (30 s at most).
    HttpAnswer answer;
    for (int i = 0; i < 300; ++i) {
        answer = Get(port, "/readyz");
        if (answer.status != 0 && answer.body.find("\"passes\":0") == std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_NE(answer.body.find("no history store: it could not be opened"), std::string::npos)
        << answer.body;
    EXPECT_EQ(Get(port, "/healthz").status, 200) << "the scan goes on";
    sensor.Signal(SIGTERM);
    EXPECT_EQ(sensor.Wait(30).status, 0);
}

// The text form's lines as --log-format json carries them: blank ones left out, the program's
// name taken off.
std::vector<std::string> MessagesOfText(const std::string& err) {
    std::vector<std::string> messages;
    for (std::string line : Lines(err)) {
        if (line.rfind("tressel-sensor: ", 0) == 0) {
            line.erase(0, 16);
        }
        if (!line.empty()) {
            messages.push_back(line);
        }
    }
    return messages;
}

TEST(ServiceChecks, JsonLogLinesParseAndCarryTheTextFormsMessages) {
    // A run switch it ignores gives a warning among the header's lines.
    const std::vector<std::string> settings = {"TRESSEL_VIRTUAL_CLOCK=1", "TRESSEL_AUTO_OK=maybe"};
    const std::vector<std::string> args = {"--headless", "--passes", "2", "--no-history"};
    ScratchFolder textFolder("tressel-log");
    const Finished text = RunToEnd(TRESSEL_SENSOR_PATH, args, textFolder, settings);
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> expected = MessagesOfText(text.err);
    ASSERT_GT(expected.size(), 5u);

    struct Case {
        const char* name;
        std::vector<std::string> extraArgs;
        const char* config; // the [log] table, or nullptr
    };
    const Case cases[] = {
        {"option", {"--log-format", "json"}, nullptr},
        {"settings file", {}, "[log]\nformat = \"json\"\n"},
        {"the option wins over the file", {"--log-format", "json"}, "[log]\nformat = \"text\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("tressel-log");
        if (c.config != nullptr) {
            std::filesystem::create_directories(folder.File(".config/tressel"));
            folder.Write(".config/tressel/tressel.toml", c.config);
        }
        std::vector<std::string> all = args;
        all.insert(all.end(), c.extraArgs.begin(), c.extraArgs.end());
        const Finished json = RunToEnd(TRESSEL_SENSOR_PATH, all, folder, settings);
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(json.out, text.out) << "stdout is no log";

        std::vector<std::string> messages;
        int warnings = 0;
        for (const std::string& line : Lines(json.err)) {
            QJsonParseError problem{};
            const QJsonDocument document =
                QJsonDocument::fromJson(QByteArray::fromStdString(line), &problem);
            ASSERT_EQ(problem.error, QJsonParseError::NoError) << line;
            const QJsonObject object = document.object();
            EXPECT_EQ(object.keys(), (QStringList{"fields", "level", "message", "time"})) << line;
            EXPECT_TRUE(object["time"].toString().startsWith("20")) << line;
            EXPECT_TRUE(object["fields"].isObject()) << line;
            const QString level = object["level"].toString();
            EXPECT_TRUE(level == "info" || level == "warning" || level == "error") << line;
            warnings += level == "warning" ? 1 : 0;
            messages.push_back(object["message"].toString().toStdString());
        }
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(warnings, 1);
    }
}

TEST(ServiceChecks, AnUnknownLogFormatIsBadUsageSaidAsText) {
    ScratchFolder folder("tressel-log");
    const Finished run =
        RunToEnd(TRESSEL_SENSOR_PATH, {"--headless", "--log-format", "xml"}, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tressel-sensor: --log-format takes text or json (see --help)\n");
}

} // namespace
