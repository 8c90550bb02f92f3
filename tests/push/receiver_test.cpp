// The pushers against real receivers (Prometheus with its remote-write receiver, VictoriaMetrics
// by both protocols, InfluxDB 1.x), each started by the test on a free loopback port: every
// reading the store holds arrives once, at its own time with its own value (compared with
// tressel-history export); a receiver stopped and started again gets the backlog; a monitor
// killed during an outage sends after its restart what it had not sent; over HTTPS, a pusher
// trusting the receiver's authority by ca_file delivers and one without it says why.
#include "sample_comparison.h"
#include "test_receiver.h"

#include "tests/service/service_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;

struct ReceiverCase {
    const char* name;
    ReceiverKind kind;
    const char* protocol; // "remote_write" or "influx"
};

const ReceiverCase kCases[] = {
    {.name = "PrometheusRemoteWrite", .kind = ReceiverKind::Prometheus, .protocol = "remote_write"},
    {.name = "VictoriaMetricsRemoteWrite",
     .kind = ReceiverKind::VictoriaMetrics,
     .protocol = "remote_write"},
    {.name = "VictoriaMetricsLineProtocol",
     .kind = ReceiverKind::VictoriaMetrics,
     .protocol = "influx"},
    {.name = "InfluxDbLineProtocol", .kind = ReceiverKind::InfluxDb, .protocol = "influx"},
};

// While the monitor starts, the file may not be there yet: `starting` takes that as none.
std::vector<HeldSample> StoredSamples(const std::string& history, const ScratchFolder& folder,
                                      bool starting = false) {
    std::string error;
    std::vector<HeldSample> samples = StoredSamples(kHistoryTool, history, folder, &error);
    if (!starting) {
        EXPECT_EQ(error, "");
    }
    return samples;
}

std::vector<std::string> Settings(const ScratchFolder& folder, const std::string& table) {
    std::filesystem::create_directories(folder.File("config/tressel"));
    // Short waits: a post to a receiver that went away mid-answer gives up soon.
    folder.Write("config/tressel/tressel.toml",
                 table + "retry_max_seconds = 1\ntimeout_seconds = 2\n");
    return {"XDG_CONFIG_HOME=" + folder.File("config")};
}

void WaitSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

void PrintTo(const ReceiverCase& c, std::ostream* out) {
    *out << c.name;
}

class Receiver : public testing::TestWithParam<ReceiverCase> {
  protected:
    void SetUp() override {
        receiver_ = std::make_unique<TestReceiver>(GetParam().kind);
        if (!receiver_->Installed()) {
            GTEST_SKIP()
                << GetParam().name
                << ": its server is missing: install its Debian package (scripts/setup.sh)";
        }
    }
    std::unique_ptr<TestReceiver> receiver_;
    ScratchFolder folder_{"tressel-push"};
};

TEST_P(Receiver, EveryStoredReadingArrivesOnceAtItsOwnTime) {
    ASSERT_TRUE(receiver_->Start());
    const std::string history = folder_.File("h.sqlite");
    std::vector<std::string> settings = Settings(folder_, receiver_->Table(GetParam().protocol));
    settings.push_back("TRESSEL_VIRTUAL_CLOCK=1");
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--passes", "3", "--history", history}, folder_, settings);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<HeldSample> stored = StoredSamples(history, folder_);
    ASSERT_GT(stored.size(), 20u);
    EXPECT_EQ(SampleDifference(HeldOnceComplete(*receiver_, stored.size()), stored), "");
}

TEST_P(Receiver, AReceiverStoppedAndStartedAgainGetsTheBacklog) {
    ASSERT_TRUE(receiver_->Start());
    const std::string history = folder_.File("h.sqlite");
    const std::vector<std::string> settings =
        Settings(folder_, receiver_->Table(GetParam().protocol));
    ChildProcess monitor(kSensor,
                         InFolder(folder_, {"--headless", "--history", history}, settings));
    const std::size_t before = HeldOnceComplete(*receiver_, 1).size();
    ASSERT_GT(before, 0u) << "nothing arrived before the outage";
    receiver_->Stop();
    // Away until a pass more is stored and its push failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (StoredSamples(history, folder_).size() <= before &&
           std::chrono::steady_clock::now() < deadline) {
        WaitSeconds(0.5);
    }
    WaitSeconds(1.5);
    ASSERT_TRUE(receiver_->Start());
    // The backlog arrives while the monitor runs on.
    HeldOnceComplete(*receiver_, StoredSamples(history, folder_).size());
    monitor.Signal(SIGTERM);
    const Finished ended = monitor.Wait(30);
    ASSERT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("retrying"), std::string::npos) << ended.err;
    const std::vector<HeldSample> stored = StoredSamples(history, folder_);
    EXPECT_EQ(SampleDifference(HeldOnceComplete(*receiver_, stored.size()), stored), "");
}

TEST_P(Receiver, AMonitorKilledDuringAnOutageSendsTheRestAfterItsRestart) {
    const std::string history = folder_.File("h.sqlite");
    const std::vector<std::string> settings =
        Settings(folder_, receiver_->Table(GetParam().protocol));
    {
        ChildProcess monitor(kSensor,
                             InFolder(folder_, {"--headless", "--history", history}, settings));
        // The receiver is not there: killed once a pass or two are stored and not sent.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (StoredSamples(history, folder_, true).size() < 20 &&
               std::chrono::steady_clock::now() < deadline) {
            WaitSeconds(0.5);
        }
        monitor.Signal(SIGKILL);
        monitor.Wait(10);
    }
    const std::size_t storedAtKill = StoredSamples(history, folder_).size();
    ASSERT_GT(storedAtKill, 0u);
    ASSERT_TRUE(receiver_->Start());
    ChildProcess restarted(kSensor,
                           InFolder(folder_, {"--headless", "--history", history}, settings));
    ASSERT_GE(HeldOnceComplete(*receiver_, storedAtKill).size(), storedAtKill);
    restarted.Signal(SIGTERM);
    ASSERT_EQ(restarted.Wait(30).status, 0);
    const std::vector<HeldSample> stored = StoredSamples(history, folder_);
    EXPECT_EQ(SampleDifference(HeldOnceComplete(*receiver_, stored.size()), stored), "");
}

// A receiver that refuses the batches themselves (InfluxDB 1.x has no such database: 404) is
// never tried for ever: each refused batch is said with its size and skipped, and the run ends.
TEST(RefusedBatches, AreCountedSaidAndSkipped) {
    TestReceiver receiver(ReceiverKind::InfluxDb);
    if (!receiver.Installed()) {
        GTEST_SKIP() << "influxd is missing: install Debian's influxdb package (scripts/setup.sh)";
    }
    ASSERT_TRUE(receiver.Start());
    ScratchFolder folder("tressel-push");
    const std::string history = folder.File("h.sqlite");
    std::vector<std::string> settings =
        Settings(folder, "[influx]\nurl = \"http://127.0.0.1:" + std::to_string(receiver.Port()) +
                             "/write?db=nothing_here\"\nbatch_size = 10\n");
    settings.push_back("TRESSEL_VIRTUAL_CLOCK=1");
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--passes", "2", "--history", history}, folder, settings);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("HTTP 404, a batch of 10 readings refused and skipped"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(receiver.Samples().empty());
}

constexpr const char* kToken = "s3cret-tls-token";

// TLS: an authority "ca" in `dir` and a server certificate it signed for 127.0.0.1.
bool MakeAuthorityAndServer(const ScratchFolder& folder, const std::string& dir) {
    {
        std::ofstream extensions(dir + "/server.ext");
        extensions << "subjectAltName=IP:127.0.0.1\n";
    }
    const std::vector<std::vector<std::string>> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/ca.key", "-out",
         dir + "/ca.crt", "-days", "1", "-subj", "/CN=Test ca"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/server.key", "-out",
         dir + "/server.csr", "-subj", "/CN=127.0.0.1"},
        {"x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.crt", "-CAkey",
         dir + "/ca.key", "-CAcreateserial", "-out", dir + "/server.crt", "-days", "1", "-extfile",
         dir + "/server.ext"},
    };
    for (const auto& args : steps) {
        const Finished made = RunToEnd("/usr/bin/openssl", args, folder);
        if (made.status != 0) {
            ADD_FAILURE() << made.err;
            return false;
        }
    }
    return true;
}

// Two passes pushed to `table` (with short waits), from a history of their own; what it said.
Finished PushTwoPasses(const ScratchFolder& folder, const std::string& name,
                       const std::string& table, const std::string& history) {
    const std::string config = folder.File(name);
    std::filesystem::create_directories(config + "/tressel");
    folder.Write(name + "/tressel/tressel.toml",
                 table + "token = \"" + kToken +
                     "\"\nretry_max_seconds = 1\ntimeout_seconds = 2\n");
    return RunToEnd(kSensor, {"--headless", "--passes", "2", "--history", history}, folder,
                    {"XDG_CONFIG_HOME=" + config, "TRESSEL_VIRTUAL_CLOCK=1"});
}

TEST(TlsReceiver, APusherTrustingTheAuthorityDeliversAndOneWithoutItSaysWhy) {
    TestReceiver receiver(ReceiverKind::VictoriaMetrics);
    if (!receiver.Installed() || !std::filesystem::exists("/usr/bin/openssl")) {
        GTEST_SKIP() << "victoria-metrics or openssl is missing (scripts/setup.sh)";
    }
    ScratchFolder folder("tressel-push-tls");
    const std::string dir = folder.Path();
    ASSERT_TRUE(MakeAuthorityAndServer(folder, dir));
    receiver.UseTls(dir + "/server.crt", dir + "/server.key", dir + "/ca.crt");
    ASSERT_TRUE(receiver.Start());
    const std::string table = receiver.Table("remote_write");
    ASSERT_NE(table.find("url = \"https://"), std::string::npos) << table;

    // Without the authority: nothing taken, and the line says it is the certificate.
    const Finished untrusted = PushTwoPasses(folder, "untrusted", table, folder.File("u.sqlite"));
    ASSERT_EQ(untrusted.status, 0) << untrusted.err;
    EXPECT_NE(untrusted.err.find("retrying: TLS: the receiver's certificate is not trusted"),
              std::string::npos)
        << untrusted.err;
    EXPECT_EQ(untrusted.err.find(kToken), std::string::npos) << untrusted.err;
    EXPECT_TRUE(receiver.Samples().empty());

    // With it: delivered.
    const Finished trusted = PushTwoPasses(
        folder, "trusted", table + "ca_file = \"" + dir + "/ca.crt\"\n", folder.File("t.sqlite"));
    ASSERT_EQ(trusted.status, 0) << trusted.err;
    EXPECT_NE(trusted.err.find(": delivering, "), std::string::npos) << trusted.err;
    EXPECT_EQ(trusted.err.find("retrying"), std::string::npos) << trusted.err;
    EXPECT_EQ(trusted.err.find(kToken), std::string::npos) << trusted.err;
    const std::vector<HeldSample> stored = StoredSamples(folder.File("t.sqlite"), folder);
    ASSERT_GT(stored.size(), 10u);
    EXPECT_EQ(SampleDifference(HeldOnceComplete(receiver, stored.size()), stored), "");
}

INSTANTIATE_TEST_SUITE_P(Receivers, Receiver, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReceiverCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
