// The real tressel-sensor starting while another process holds its port: it waits for the port
// without spinning, then scans as always.
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
constexpr int kHoldSeconds = 4;

// `name` looked up along PATH, or "" when it is nowhere.
std::string OnPath(const std::string& name) {
    std::istringstream folders(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string path = folder + "/" + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

// True once someone else holds the lock on `path` (bounded: five seconds).
bool HeldByAnother(const std::string& path) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            const bool busy = flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            close(file); // also lets go of the lock if this process got it
            if (busy) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PortWait, ABusyPortIsWaitedForWithoutSpinningAndScanningFollows) {
    const std::string flockTool = OnPath("flock");
    ASSERT_FALSE(flockTool.empty()) << "flock (util-linux) is needed";
    ScratchFolder folder;
    // The program's port 1 lock, in the scratch folder that is its XDG_RUNTIME_DIR.
    const std::string lock = folder.File("zolt-port-1.lock");
    ChildProcess holder(flockTool, InFolder(folder, {lock, "sleep", std::to_string(kHoldSeconds)}));
    ASSERT_TRUE(HeldByAnother(lock));

    const auto start = std::chrono::steady_clock::now();
    ChildProcess sensor(
        kSensor, InFolder(folder, {"--headless", "--passes", "1", "--no-history"}, kVirtualClock));
    const Finished run = sensor.Wait(60);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    holder.Wait(10);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(wall, kHoldSeconds - 1.5) << "the program did not wait for the port";
    EXPECT_NE(run.out.find("temperature 21.5"), std::string::npos) << "no pass after the wait";
    RecordProperty("cpu_ms", static_cast<int>(run.cpuSeconds * 1000));
    EXPECT_LT(run.cpuSeconds, 0.2 * wall)
        << run.cpuSeconds << " s of CPU in a " << wall << " s wait";
}

} // namespace
