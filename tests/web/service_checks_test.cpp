// The monitor as systemd and a load balancer see it, on real runs: the notifications on a fake
// NOTIFY_SOCKET (a datagram socket this test reads) and /readyz, while the scan runs and while
// another process holds the bus port, which hangs the pass under way.
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"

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
    EXPECT_GT(systemd.Pings(), pingsWhenHung) << "the pings came back with the passes";
    sensor.Signal(SIGTERM);
    EXPECT_EQ(sensor.Wait(30).status, 0);
}

} // namespace
