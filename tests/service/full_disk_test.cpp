// The program's history on a disk that fills up: a 1 MB tmpfs mounted for the test (skipped where
// it cannot be mounted), full at start, freed, filled again mid-run and full at the stop. Every
// reading printed ends up in the store, through the spill of a stop and the next start, and the
// cause is named "disk full".
#include "tests/service/service_process.h"
#include "tests/service/stored_counts.h"
#include "tests/support/free_port.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;

// A 1 MB tmpfs on a folder of its own, unmounted when it goes.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& at) : at_(at) {
        std::filesystem::create_directories(at_);
        mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            umount2(at_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    std::string File(const std::string& name) const { return at_ + "/" + name; }
    // Takes what space is left, in a file of its own.
    void Fill() const {
        std::FILE* out = std::fopen(File("fill").c_str(), "ab");
        if (out == nullptr) {
            return;
        }
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
               std::fflush(out) == 0) {
        }
        std::fclose(out);
    }
    void Free() const { std::filesystem::remove(File("fill")); }

  private:
    std::string at_;
    bool mounted_ = false;
};

// Waits (bounded) until the child has printed `more` reading lines beyond `after`.
std::size_t WaitForMore(const ChildProcess& child, std::size_t after, std::size_t more) {
    std::size_t now = 0;
    for (int i = 0; i < 600 && (now = ReadingLineCount(child.OutSoFar())) < after + more; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return now;
}

// The whole answer to GET `target` on a loopback port; empty when there is none.
std::string Get(int port, const std::string& target) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        send(s, request.data(), request.size(), MSG_NOSIGNAL);
        char block[4096];
        ssize_t got = 0;
        while ((got = recv(s, block, sizeof block, 0)) > 0) {
            answer.append(block, static_cast<std::size_t>(got));
        }
    }
    close(s);
    return answer;
}

// A gauge's value in a /metrics answer; -1 when it is not there.
long long Metric(const std::string& metrics, const std::string& name) {
    const std::size_t at = metrics.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stoll(metrics.substr(at + name.size() + 2));
}

bool NoEmptyFile(const std::string& path) {
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(path, missing);
    return missing || size > 0;
}

std::size_t SpillsIn(const std::string& folder) {
    std::error_code ignored;
    std::size_t spills = 0;
    for (std::filesystem::directory_iterator it(folder, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        spills += it->path().filename().string().rfind("held-", 0) == 0 ? 1 : 0;
    }
    return spills;
}

// The faults this guards: a store full at start was dropped for the whole run ("disk I/O error",
// a 0-byte file left), and what a clean stop could not write was lost without a word.
TEST(FullDisk, EveryPrintedReadingIsStoredThroughAFullStartAFullStopAndTheNextStart) {
    ScratchFolder folder;
    SmallDisk disk(folder.File("disk"));
    if (!disk.Mounted()) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here (the test needs root)";
    }
    const std::string history = disk.File("h.sqlite");
    disk.Fill();
    // The real clock: a pass a second, so the held readings stay far below their bound.
    const int port = FreeLoopbackPort();
    ChildProcess full(kSensor, InFolder(folder, {"--headless", "--history", history, "--http",
                                                 "127.0.0.1:" + std::to_string(port)}));
    std::size_t printed = WaitForMore(full, 0, 11);
    ASSERT_GE(printed, 11u);
    EXPECT_TRUE(NoEmptyFile(history)) << "a 0-byte store was left on the full disk";
    const std::string metrics = Get(port, "/metrics");
    EXPECT_GE(Metric(metrics, "tressel_history_held_readings"), 11) << metrics;
    EXPECT_EQ(Metric(metrics, "tressel_history_lost_readings_total"), 0) << metrics;
    disk.Free();
    printed = WaitForMore(full, printed, 22);
    // Full again with the store open: the passes are held, and at the stop spilled.
    disk.Fill();
    printed = WaitForMore(full, printed, 11);
    full.Signal(SIGTERM);
    const Finished first = full.Wait(30);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("disk full"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find("disk I/O error"), std::string::npos) << first.err;
    std::smatch stop;
    const std::regex spilled("(\\d+) readings could not be written into it at this stop; they "
                             "are kept in '([^']+)' and written into it at the next start");
    ASSERT_TRUE(std::regex_search(first.err, stop, spilled)) << first.err;
    const std::size_t kept = std::stoul(stop[1]);
    EXPECT_GT(kept, 0u);
    EXPECT_TRUE(std::filesystem::exists(stop[2].str()));
    const long long storedFirst = StoredReadings(history);
    EXPECT_EQ(static_cast<std::size_t>(storedFirst) + kept, ReadingLineCount(first.out));

    disk.Free();
    const Finished second = RunToEnd(kSensor, {"--headless", "--passes", "2", "--history", history},
                                     folder, kVirtualClock);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("the " + std::to_string(kept) +
                              " readings an earlier stop could not write are written into it"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(StoredReadings(history),
              static_cast<long long>(ReadingLineCount(first.out) + ReadingLineCount(second.out)));
    EXPECT_EQ(SpillsIn(folder.File(".local/state/tressel")), 0u);
}

} // namespace
