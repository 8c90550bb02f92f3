// What the history store holds reaches the broker: the real program, a real broker that goes
// away and comes back, and a subscriber with a lasting session (the broker keeps its messages
// across its own restart), compared with the history tool's export of the same store.
#include "test_broker.h"
#include "test_subscriber.h"

#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;
// Messages handed to the connection before an acknowledgement: what a crash may send twice.
constexpr std::size_t kWindow = 256;
const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;

// "time sensor" of a reading's JSON object.
std::string Identity(const std::string& json) {
    return TextField(json, "time") + " " + TextField(json, "sensor");
}

bool IsState(const ReceivedMessage& message) {
    return !message.payload.empty() && message.topic.size() > 6 &&
           message.topic.compare(message.topic.size() - 6, 6, "/state") == 0;
}

// Every reading the store holds, oldest first.
std::vector<std::string> StoredReadings(const std::string& history, const ScratchFolder& folder) {
    const Finished exported =
        RunToEnd(kHistoryTool, {"--history", history, "export", "--format", "jsonl"}, folder);
    EXPECT_EQ(exported.status, 0) << exported.err;
    std::vector<std::string> stored;
    for (const std::string& line : Lines(exported.out)) {
        stored.push_back(Identity(line));
    }
    return stored;
}

struct Delivery {
    std::size_t missing = 0;    // stored, never published
    std::size_t duplicates = 0; // published more than once
    std::size_t unexpected = 0; // published, not stored
};

// By "time sensor"; two runs on the virtual clock may give two readings the same time, so a
// reading stored twice must arrive twice.
Delivery Compare(const std::vector<std::string>& stored,
                 const std::vector<ReceivedMessage>& messages) {
    std::map<std::string, long> balance; // published minus stored
    for (const ReceivedMessage& message : messages) {
        if (IsState(message)) {
            ++balance[Identity(message.payload)];
        }
    }
    std::map<std::string, bool> known;
    for (const std::string& reading : stored) {
        --balance[reading];
        known[reading] = true;
    }
    Delivery delivery;
    for (const auto& [reading, extra] : balance) {
        if (extra < 0) {
            delivery.missing += static_cast<std::size_t>(-extra);
        } else if (!known.count(reading)) {
            delivery.unexpected += static_cast<std::size_t>(extra);
        } else {
            delivery.duplicates += static_cast<std::size_t>(extra);
        }
    }
    return delivery;
}

// "time sensor" of every reading line the program printed.
std::vector<std::string> PrintedReadings(const std::string& out) {
    std::vector<std::string> printed;
    for (const std::string& line : Lines(out)) {
        std::istringstream fields(line);
        std::string time, sensor;
        if (fields >> time >> sensor) {
            printed.push_back(time + " " + sensor);
        }
    }
    return printed;
}

std::size_t StateCount(const std::vector<ReceivedMessage>& got) {
    return static_cast<std::size_t>(std::count_if(got.begin(), got.end(), IsState));
}

// Waits until every stored reading arrived (bounded), then compares.
Delivery WaitAndCompare(TestSubscriber& subscriber, const std::vector<std::string>& stored) {
    subscriber.WaitFor(
        [&](const std::vector<ReceivedMessage>& got) { return StateCount(got) >= stored.size(); },
        kWaitMs);
    return Compare(stored, subscriber.Messages());
}

// The program's environment: a fixed monitor id, so the topics are known, and `extra` lines in
// the [mqtt] table.
std::vector<std::string> Settings(const ScratchFolder& folder, const std::string& extra = "",
                                  bool virtualClock = true) {
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml", "[mqtt]\nmonitor_id = \"demo\"\n" + extra);
    std::vector<std::string> settings = {"XDG_CONFIG_HOME=" + folder.File("config")};
    if (virtualClock) {
        settings.push_back("TRESSEL_VIRTUAL_CLOCK=1");
    }
    return settings;
}

} // namespace

// Stopped while its broker is away, the program leaves every reading in the store; the next
// run, with the broker back, publishes them with its own, each once; a third run has nothing
// left over to send.
TEST(Delivery, ReadingsStoredWhileTheBrokerWasAwayArePublishedByTheNextRun) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    const std::string url = broker.Url();
    broker.Stop();
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    const Finished away =
        RunToEnd(kSensor, {"--headless", "--passes", "3", "--history", history, "--mqtt", url},
                 folder, Settings(folder));
    ASSERT_EQ(away.status, 0) << away.err;
    const std::size_t storedAway = StoredReadings(history, folder).size();
    ASSERT_GT(storedAway, 0u);

    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/demo/#"));
    const Finished back =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--history", history, "--mqtt", url},
                 folder, Settings(folder));
    ASSERT_EQ(back.status, 0) << back.err;
    const std::vector<std::string> stored = StoredReadings(history, folder);
    ASSERT_GT(stored.size(), storedAway);
    const Delivery delivery = WaitAndCompare(subscriber, stored);
    EXPECT_EQ(delivery.missing, 0u);
    EXPECT_EQ(delivery.duplicates, 0u) << "both stops were clean";
    EXPECT_EQ(delivery.unexpected, 0u);
    // A third run has nothing left over to send: only its own readings arrive.
    const std::size_t before = StateCount(subscriber.Messages());
    const Finished again =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--history", history, "--mqtt", url},
                 folder, Settings(folder));
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> all = StoredReadings(history, folder);
    const Delivery last = WaitAndCompare(subscriber, all);
    EXPECT_EQ(last.missing, 0u);
    EXPECT_EQ(last.duplicates, 0u);
    EXPECT_EQ(StateCount(subscriber.Messages()) - before, all.size() - stored.size());
}

// Killed while its broker holds the connection but acknowledges nothing (stopped for a while),
// the program re-sends after its restart what the broker had not acknowledged: nothing stored
// is missing, and what arrives twice is at most what was on its way at the kill.
TEST(Delivery, AKilledProgramResendsWhatWasNotAcknowledgedAfterItsRestart) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber("delivery-watcher");
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/demo/#"));
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    {
        ChildProcess program(
            kSensor, InFolder(folder, {"--headless", "--history", history, "--mqtt", broker.Url()},
                              Settings(folder)));
        ASSERT_TRUE(subscriber.WaitFor(
            [](const std::vector<ReceivedMessage>& got) { return StateCount(got) >= 100; },
            kWaitMs));
        broker.Pause();
        const std::size_t printed = PrintedReadings(program.OutSoFar()).size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PrintedReadings(program.OutSoFar()).size() < printed + 500 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        program.Signal(SIGKILL);
        program.Wait(10);
        broker.Resume();
    }
    const std::size_t storedAtKill = StoredReadings(history, folder).size();
    ASSERT_GT(storedAtKill, StateCount(subscriber.Messages()))
        << "the kill should leave readings not yet published";

    const Finished restart = RunToEnd(
        kSensor, {"--headless", "--passes", "1", "--history", history, "--mqtt", broker.Url()},
        folder, Settings(folder));
    ASSERT_EQ(restart.status, 0) << restart.err;
    const Delivery delivery = WaitAndCompare(subscriber, StoredReadings(history, folder));
    EXPECT_EQ(delivery.missing, 0u);
    EXPECT_LE(delivery.duplicates, kWindow);
    EXPECT_EQ(delivery.unexpected, 0u);
}

// An outage longer than the queue (here 2 messages) in one run, on the real clock: with the
// history every reading printed arrives once the broker is back; without it the oldest go and
// their count is published on the dropped topic.
class OutageLongerThanTheQueue : public testing::TestWithParam<bool> {};

TEST_P(OutageLongerThanTheQueue, LosesNothingWithHistoryAndCountsTheDroppedWithout) {
    const bool withHistory = GetParam();
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber("outage-watcher");
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/demo/#"));
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    std::vector<std::string> args = {"--headless", "--mqtt", broker.Url()};
    if (withHistory) {
        args.insert(args.end(), {"--history", history});
    } else {
        args.push_back("--no-history");
    }
    ChildProcess program(kSensor,
                         InFolder(folder, args, Settings(folder, "queue_bound = 2\n", false)));
    ASSERT_TRUE(subscriber.WaitFor(
        [](const std::vector<ReceivedMessage>& got) { return StateCount(got) >= 1; }, kWaitMs));
    broker.Stop();
    // A pass (11 readings on the demo network, about 5 s) while the broker is away.
    const std::size_t printedBefore = Lines(program.OutSoFar()).size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Lines(program.OutSoFar()).size() < printedBefore + 11 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The outage outlasted the queue (2) by far, or the case shows nothing.
    ASSERT_GE(Lines(program.OutSoFar()).size(), printedBefore + 11);
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(subscriber.WaitFor(
        [&](const std::vector<ReceivedMessage>& got) {
            return std::any_of(got.begin(), got.end(), [&](const ReceivedMessage& m) {
                return IsState(m) &&
                       Identity(m.payload) == PrintedReadings(program.OutSoFar()).back();
            });
        },
        kWaitMs))
        << "the last reading printed never arrived";
    program.Signal(SIGTERM);
    const Finished run = program.Wait(30);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> printed = PrintedReadings(run.out);
    // "offline" comes after everything the clean stop sent.
    ASSERT_TRUE(subscriber.WaitFor(
        [](const std::vector<ReceivedMessage>& got) {
            return !got.empty() && got.back().payload == "offline";
        },
        kWaitMs));
    const Delivery delivery = Compare(printed, subscriber.Messages());
    EXPECT_EQ(delivery.unexpected, 0u);
    const std::vector<ReceivedMessage> dropped = subscriber.On("tressel/demo/dropped");
    if (withHistory) {
        EXPECT_EQ(delivery.missing, 0u);
        EXPECT_EQ(StoredReadings(history, folder), printed);
    } else {
        EXPECT_GT(delivery.missing, 0u);
        ASSERT_FALSE(dropped.empty());
        std::smatch count;
        const std::string& payload = dropped.back().payload;
        ASSERT_TRUE(std::regex_search(payload, count, std::regex("\"dropped\":([0-9]+)")))
            << payload;
        EXPECT_GE(std::stoul(count[1].str()), delivery.missing);
        EXPECT_TRUE(std::regex_search(run.err, std::regex("[1-9][0-9]* dropped"))) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(History, OutageLongerThanTheQueue, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });
