// Readers that take their answer slowly, against a monitor writing as fast as it can (the virtual
// clock): an export piped into a program that does not read, and a web client that asks for a
// long /api/readings answer and then stops reading. Neither may cost the monitor a reading, and
// the log stays bounded while they wait.
#include "tests/service/service_process.h"
#include "tests/service/stored_counts.h"
#include "tests/support/free_port.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;

// Sends a request on a new loopback connection and never reads the answer; the descriptor, or -1.
// The receive buffer is kept small so the server's writes stall soon.
int AskAndStall(int port, const std::string& target) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        close(s);
        return -1;
    }
    return s;
}

std::uintmax_t SizeOr0(const std::string& path) {
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

// The fault this guards: one snapshot for a whole answer kept the log from being checkpointed
// (it grew past a quarter of a gigabyte in 20 s) and the log's truncation, waiting for that
// reader under the write lock, failed pass after pass until held readings were dropped.
TEST(BusyReaders, AStalledExportAndAStalledWebClientCostNoReadingAndKeepTheLogBounded) {
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    const int port = FreeLoopbackPort();
    ChildProcess monitor(kSensor, InFolder(folder,
                                           {"--headless", "--history", history, "--http",
                                            "127.0.0.1:" + std::to_string(port)},
                                           kVirtualClock));
    // Enough stored that neither answer fits a pipe's or a socket's buffer.
    std::string firstLine;
    for (int i = 0; i < 6000 && ReadingLineCount(monitor.OutSoFar()) < 5000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string out = monitor.OutSoFar();
    ASSERT_GE(ReadingLineCount(out), 5000u) << "the monitor did not get going";
    std::string key;
    {
        const ReadingLineFields fields = ParseReadingLine(Lines(out).front());
        key = fields.at("sensor");
    }
    const std::string shell =
        "'" + kHistoryTool + "' --history '" + history + "' export --format jsonl | sleep 20";
    ChildProcess exporter("/bin/sh", InFolder(folder, {"-c", shell}));
    int client = -1;
    for (int i = 0; i < 100 && client < 0; ++i) {
        client = AskAndStall(port, "/api/readings?sensor=" + key);
        if (client < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_GE(client, 0) << "the web view did not answer";
    std::uintmax_t largestLog = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        largestLog = std::max(largestLog, SizeOr0(history + "-wal"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(client);
    exporter.Wait(30);
    monitor.Signal(SIGTERM);
    const Finished done = monitor.Wait(30);
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(StoredReadings(history), static_cast<long long>(ReadingLineCount(done.out)))
        << done.err;
    EXPECT_LT(largestLog, 64u << 20);
    EXPECT_EQ(done.err.find("dropped"), std::string::npos) << done.err;
}

} // namespace
