// The publisher against a real broker started by the test on a free loopback port.
#include "test_broker.h"
#include "test_subscriber.h"

#include "publish/mqtt_publisher.h"
#include "publish/payloads.h"
#include "readings/alarm_evaluator.h"
#include "readings/reading_flow.h"
#include "tests/service/service_process.h"
#include "tests/support/pass_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Drives an MqttPublisher over real sockets and judges it from outside, by what a separate
// subscriber receives and by the status reports it gives. Most tests take the same path: settings
// built from a broker's address, Start, readings handed to Accept, WaitUntilSent, then a wait on
// the subscriber before its messages are read. Both waits are needed, since the first speaks only
// for the publisher's side and the second for delivery. The helpers at the top make certificates,
// TLS settings and numbered readings, so that a lost, repeated or reordered message shows up as a
// wrong number. Waits are bounded, so a failure ends the test instead of hanging it.
constexpr int kWaitMs = 10000;

// EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
// function that returns one. The client id follows the monitor id ("m5" gives "test-m5"); a broker
// closes the older connection when a second client arrives with the same id, so a test that runs
// another publisher on one broker gives it an id of its own.
MqttSettings SettingsFor(const TestBroker& broker, const std::string& monitorId) {
    MqttSettings settings;
    std::string error;
    EXPECT_TRUE(ApplyMqttUrl(broker.Url(), &settings, &error)) << error;
    settings.monitorId = monitorId;
    settings.clientId = "test-" + monitorId;
    return settings;
}

// Runs openssl with `args`.
bool OpenSsl(std::vector<std::string> args) {
    // `args` is a copy, so putting the program in front does not touch the caller's list.
    args.insert(args.begin(), "/usr/bin/openssl");
    return RunProgram(args, 30000);
}

// Two authorities in `dir`, "ca" and "other-ca", and a server key with its signing request for
// 127.0.0.1.
bool MakeTestAuthorities(const std::string& dir) {
    // The loop variable is a std::string, not the literal itself, because "/CN=Test " + name needs
    // one string operand. With -x509 each certificate is self-signed and so can act as an
    // authority; -nodes leaves the key without a passphrase, which nobody could type here.
    for (const std::string name : {"ca", "other-ca"}) {
        if (!OpenSsl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                      dir + "/" + name + ".key", "-out", dir + "/" + name + ".crt", "-days", "1",
                      "-subj", "/CN=Test " + name})) {
            return false;
        }
    }
    // Without -x509 this yields only a signing request. SignServerCertificate turns it into as
    // many certificates as a test needs, all for the one server.key.
    return OpenSsl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/server.key", "-out",
                    dir + "/server.csr", "-subj", "/CN=127.0.0.1"});
}

// The server certificate `cert`, signed by "ca", valid for `days` from now (negative: expired),
// for `altName` (its subjectAltName).
bool SignServerCertificate(const std::string& dir, const std::string& cert,
                           const std::string& altName, const std::string& days) {
    {
        // The inner block closes the stream, and so writes the text out, before openssl opens the
        // file. Each call overwrites the file, so a certificate gets only its own name.
        std::ofstream extensions(dir + "/server.ext");
        extensions << "subjectAltName=" << altName << "\n";
    }
    // Needs the files MakeTestAuthorities left in `dir`. The request carries no subjectAltName, so
    // the extension file is where the name enters the certificate.
    return OpenSsl({"x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.crt", "-CAkey",
                    dir + "/ca.key", "-CAcreateserial", "-out", cert, "-days", days, "-extfile",
                    dir + "/server.ext"});
}

// What a broker listening over TLS with the server certificate `cert` adds to its configuration.
std::string TlsBrokerConfig(const std::string& dir, const std::string& cert) {
    // Clients may come without a user name, so in the TLS tests a failed connection comes from the
    // certificate checks and not from a missing login.
    return "allow_anonymous true\ncafile " + dir + "/ca.crt\ncertfile " + cert + "\nkeyfile " +
           dir + "/server.key\n";
}

// A publisher's settings for `broker` over TLS, trusting `caFile`.
MqttSettings TlsSettingsFor(const TestBroker& broker, const std::string& monitorId,
                            const std::string& caFile) {
    MqttSettings settings;
    std::string error;
    EXPECT_TRUE(
        ApplyMqttUrl("mqtts://127.0.0.1:" + std::to_string(broker.Port()), &settings, &error))
        << error;
    settings.monitorId = monitorId;
    settings.clientId = "test-" + monitorId;
    settings.caFile = caFile;
    return settings;
}

// Reading number `index` of a temperature sensor: its value tells the readings apart.
Reading NumberedReading(const std::string& key, int index) {
    // The index sets both the time and the value: 1 gives 1709280001000 ms, which is 08:00:01.000Z
    // in the payload, and the value 1. The LL keeps the product in 64 bits before it is added to
    // the time.
    Reading reading;
    reading.timeMs = 1709280000000 + index * 1000LL;
    reading.clusterId = "1A";
    reading.clusterRev = 1;
    reading.sensorKey = key;
    reading.description = "Probe";
    reading.rom = "D6000000004711A2";
    reading.kind = ReadingKind::Temperature;
    // The unit is split in two literals because a hex escape takes every hex digit that follows
    // it: written together, the C would be read as part of \xB0.
    reading.values = {{"temperature", static_cast<double>(index),
                       "\xC2\xB0"
                       "C"}};
    return reading;
}

// The reading numbers in state payloads on `topic`, in the order they arrived.
std::vector<int> NumbersIn(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    std::vector<int> numbers;
    for (const ReceivedMessage& message : messages) {
        if (message.topic != topic) {
            continue;
        }
        // The search text includes the closing quote, so it finds "value": and passes over
        // "values":. It is 8 characters long, hence the offset, and stoi stops at the comma after
        // the number. A payload without a value is entered as -1, so it spoils the comparison
        // instead of going unnoticed.
        const std::size_t at = message.payload.find("\"value\":");
        numbers.push_back(at == std::string::npos ? -1 : std::stoi(message.payload.substr(at + 8)));
    }
    return numbers;
}

std::vector<int> NumbersOn(TestSubscriber& subscriber, const std::string& topic) {
    return NumbersIn(subscriber.Messages(), topic);
}

// Status reports as they came, for the checks on what the status bar and stderr would show.
struct StatusLog {
    // Guards `reports`, which the publisher's callback appends to while the test reads. The
    // callback holds a pointer to this log, so the log must outlive the publisher: tests declare
    // the log first, and it is then destroyed last.
    std::mutex mutex;
    std::vector<MqttStatus> reports;
    MqttPublisher::StatusCallback Callback() {
        return [this](const MqttStatus& status) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(status);
        };
    }
    // Returns a copy made under the lock, so callers can iterate over it while further reports
    // arrive.
    std::vector<MqttStatus> Reports() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
};

TEST(MqttPublisher, PublishesStatusStateAndAlarmsOnTheDocumentedTopics) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    // Subscribed before the publisher starts, so "online" arrives live as the first message and
    // the order below can be checked by position.
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/#"));

    MqttPublisher publisher(SettingsFor(broker, "m1"));
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;
    publisher.Accept(NumberedReading("1A-0-D6000000004711A2", 1));
    // A second reading of the same sensor, so that the late subscriber can show that only the
    // newer state is kept.
    publisher.Accept(NumberedReading("1A-0-D6000000004711A2", 2));
    AlarmEvent alarm;
    alarm.timeMs = 1709280002000;
    alarm.sensorKey = "1A-0-D6000000004711A2";
    alarm.condition = AlarmCondition::High;
    alarm.limit = 1.5;
    alarm.value = 2;
    publisher.AlarmChanged(alarm);
    ASSERT_TRUE(publisher.WaitUntilSent(kWaitMs));
    // One status, two states and, from the single alarm event, two messages: the event itself and
    // the alarm's state. Waiting for at least five and then asserting exactly five also catches a
    // surplus message that has already come in.
    ASSERT_TRUE(
        subscriber.WaitFor([](const auto& messages) { return messages.size() >= 5; }, kWaitMs));

    const auto messages = subscriber.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].topic, "tressel/m1/status");
    EXPECT_EQ(messages[0].payload, "online");
    EXPECT_EQ(messages[1].topic, "tressel/m1/1A-0-D6000000004711A2/state");
    EXPECT_EQ(messages[1].payload,
              "{\"time\":\"2024-03-01T08:00:01.000Z\",\"time_ms\":1709280001000,"
              "\"sensor\":\"1A-0-D6000000004711A2\","
              "\"description\":\"Probe\",\"cluster\":\"1A\",\"revision\":1,"
              "\"rom\":\"D6000000004711A2\",\"kind\":\"temperature\",\"status\":\"ok\","
              "\"value\":1,\"unit\":\"\xC2\xB0"
              "C\",\"values\":{\"temperature\":1},"
              "\"units\":{\"temperature\":\"\xC2\xB0"
              "C\"},\"roms\":[],\"reason\":\"\"}");
    EXPECT_EQ(messages[2].topic, "tressel/m1/1A-0-D6000000004711A2/state");
    EXPECT_EQ(messages[3].topic, "tressel/m1/1A-0-D6000000004711A2/alarm");
    EXPECT_EQ(messages[3].payload,
              "{\"time\":\"2024-03-01T08:00:02.000Z\",\"sensor\":\"1A-0-D6000000004711A2\","
              "\"condition\":\"high\",\"event\":\"raised\",\"limit\":1.5,\"value\":2}");
    EXPECT_FALSE(messages[3].retained);
    // The alarm's state as it is now, kept for those who come later.
    EXPECT_EQ(messages[4].topic, "tressel/m1/1A-0-D6000000004711A2/alarm_state");
    EXPECT_EQ(messages[4].payload, "{\"sensor\":\"1A-0-D6000000004711A2\",\"active\":true,"
                                   "\"low\":false,\"high\":true,\"stale\":false}");

    // A subscriber arriving later gets the monitor's status, each sensor's last state and its
    // alarm state, kept.
    TestSubscriber late;
    ASSERT_TRUE(late.Subscribe(broker.Port(), "tressel/#"));
    // Five messages leave three retained: the status, the second state, which replaced the first
    // on the same topic, and the alarm state. The alarm event is not among them, so a latecomer
    // does not take an old event for a new one.
    ASSERT_TRUE(late.WaitFor([](const auto& got) { return got.size() >= 3; }, kWaitMs));
    const auto kept = late.Messages();
    ASSERT_EQ(kept.size(), 3u);
    for (const ReceivedMessage& message : kept) {
        EXPECT_TRUE(message.retained) << message.topic;
    }
    EXPECT_EQ(NumbersOn(late, "tressel/m1/1A-0-D6000000004711A2/state"), std::vector<int>{2});
    EXPECT_EQ(late.On("tressel/m1/status").at(0).payload, "online");

    // A clean stop says goodbye.
    publisher.Stop();
    // back() needs no check for an empty list here, because this subscriber already holds the five
    // messages from above.
    ASSERT_TRUE(subscriber.WaitFor([](const auto& got) { return got.back().payload == "offline"; },
                                   kWaitMs));
    EXPECT_EQ(subscriber.Messages().back().topic, "tressel/m1/status");
}

// A short run (one headless pass) can end before the first connection is made: what it read is
// still delivered, then the goodbye.
TEST(MqttPublisher, StopRightAfterStartStillDeliversWhatWasAccepted) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/#"));

    MqttPublisher publisher(SettingsFor(broker, "quick"));
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;
    for (int index = 0; index < 5; ++index) {
        publisher.Accept(NumberedReading("1A-0-D6000000004711A2", index));
    }
    publisher.Stop(kWaitMs);
    // This may run before anything has arrived, so the list is checked for being empty before
    // back() is used. The goodbye comes last, so once it is there the readings sent ahead of it
    // are there too and need no wait of their own.
    ASSERT_TRUE(subscriber.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));
    EXPECT_EQ(NumbersOn(subscriber, "tressel/quick/1A-0-D6000000004711A2/state"),
              (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(MqttPublisher, SendsEveryReadingInOrderAfterTheBrokerComesBack) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    // A lasting session: the broker keeps queueing for this subscriber across its restart.
    TestSubscriber subscriber("test-lasting-subscriber");
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/m2/+/state"));
    StatusLog log;
    MqttPublisher publisher(SettingsFor(broker, "m2"), log.Callback());
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;

    const std::string topic = "tressel/m2/k/state";
    // `next` runs on through the three loops: 0 to 99 with the broker up, 100 to 399 while it is
    // down, 400 to 499 after its return. At the end it is 500, the number of readings handed over.
    constexpr int kBefore = 100, kDuring = 300, kAfter = 100;
    int next = 0;
    for (; next < kBefore; ++next) {
        publisher.Accept(NumberedReading("k", next));
    }
    // Both sides are settled before the broker is stopped, so the first hundred are out of the way
    // and the outage begins with an empty queue.
    ASSERT_TRUE(publisher.WaitUntilSent(kWaitMs));
    ASSERT_TRUE(subscriber.WaitFor(
        [&](const auto& got) { return NumbersIn(got, topic).size() >= kBefore; }, kWaitMs));

    broker.Stop();
    for (; next < kBefore + kDuring; ++next) {
        publisher.Accept(NumberedReading("k", next));
    }
    // The broker comes back on the port it had before; the publisher still holds the settings made
    // from the first start.
    ASSERT_TRUE(broker.Start());
    for (; next < kBefore + kDuring + kAfter; ++next) {
        publisher.Accept(NumberedReading("k", next));
    }
    ASSERT_TRUE(publisher.WaitUntilSent(kWaitMs));
    // Waits for the last number, 499, and not for 500 messages: with repeats the count could reach
    // 500 while readings are still on their way.
    ASSERT_TRUE(subscriber.WaitFor(
        [&](const auto& got) {
            const auto numbers = NumbersIn(got, topic);
            return !numbers.empty() && numbers.back() == next - 1;
        },
        kWaitMs));

    // In order, none missing; a repeat is only what QoS 1 allows: a message resent because its
    // acknowledgement was lost, never one from before what the subscriber has seen next.
    std::vector<int> firsts;
    // Keeps the first arrival of each number: 0, 1, 1, 2 becomes 0, 1, 2. If 3 came before 2, the
    // list would be 0, 1, 3, 2 and the comparison below would fail at position 2.
    for (const int number : NumbersOn(subscriber, topic)) {
        if (std::find(firsts.begin(), firsts.end(), number) == firsts.end()) {
            firsts.push_back(number);
        }
    }
    // Checked before the loop, which indexes `firsts` up to next - 1 and would run past its end if
    // a reading were missing.
    ASSERT_EQ(firsts.size(), static_cast<std::size_t>(next));
    for (int i = 0; i < next; ++i) {
        ASSERT_EQ(firsts[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(publisher.Status().dropped, 0u);

    // The status went from connected to reconnecting (with the reason) and back.
    const auto reports = log.Reports();
    const auto reconnecting = std::find_if(reports.begin(), reports.end(), [](const auto& r) {
        return r.state == MqttStatus::State::Reconnecting;
    });
    // An ASSERT, since the next line dereferences the iterator.
    ASSERT_NE(reconnecting, reports.end());
    EXPECT_FALSE(reconnecting->problem.empty());
    EXPECT_EQ(reports.back().state, MqttStatus::State::Connected);
}

TEST(MqttPublisher, PastTheBoundDropsExactlyTheOldestAndPublishesTheCount) {
    TestBroker broker;
    MqttSettings settings;
    {
        // The port is chosen, but nothing listens yet: the publisher queues.
        ASSERT_TRUE(broker.Start());
        settings = SettingsFor(broker, "m3");
        broker.Stop();
    }
    // With 80 readings and room for 50, the first 30 (s0 to s29) have to go and s30 to s79 stay.
    settings.queueBound = 50;
    StatusLog log;
    MqttPublisher publisher(settings, log.Callback());
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;
    // One sensor per reading, so the broker keeps each one's state and a later subscriber sees
    // exactly which arrived.
    constexpr int kReadings = 80;
    for (int i = 0; i < kReadings; ++i) {
        publisher.Accept(NumberedReading("s" + std::to_string(i), i));
    }
    // Taken before the broker starts, while nothing can leave the queue, so the counts are exact.
    const MqttStatus queued = publisher.Status();
    EXPECT_EQ(queued.queued, 50u);
    EXPECT_EQ(queued.dropped, 30u);

    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(publisher.WaitUntilSent(kWaitMs));
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/m3/#"));
    // 50 states, the monitor's status and the message with the drop count.
    ASSERT_TRUE(subscriber.WaitFor([](const auto& got) { return got.size() >= 50 + 2; }, kWaitMs));
    for (int i = 0; i < kReadings; ++i) {
        const auto states = NumbersOn(subscriber, "tressel/m3/s" + std::to_string(i) + "/state");
        if (i < 30) {
            EXPECT_TRUE(states.empty()) << "reading " << i << " should have been dropped";
        } else {
            EXPECT_EQ(states, std::vector<int>{i});
        }
    }
    const auto dropped = subscriber.On("tressel/m3/dropped");
    ASSERT_EQ(dropped.size(), 1u);
    // The closing brace belongs to the search text: it pins the whole number, where "dropped":30
    // alone would also match 300.
    EXPECT_NE(dropped[0].payload.find("\"dropped\":30}"), std::string::npos) << dropped[0].payload;

    // The drop was told while the broker was away, and not once per message.
    const auto reports = log.Reports();
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& r) {
        return r.dropped > 0 && r.state != MqttStatus::State::Connected;
    }));
    // Thirty readings were dropped, so one report for each would go well past this limit.
    EXPECT_LT(reports.size(), 10u);
}

TEST(MqttPublisher, BrokerPublishesOfflineWhenThePublishingProcessIsKilled) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    const MqttSettings settings = SettingsFor(broker, "m4");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child publishes; the parent has no threads yet when it forks.
    const pid_t child = fork();
    if (child == 0) {
        // Each process closes the pipe end it does not use. The parent's closing of the write end
        // matters most: if the child dies early, no writer is left, poll returns at once and read
        // gives 0, instead of the parent waiting out the full time.
        close(ready[0]);
        MqttPublisher publisher(settings);
        std::string error;
        if (publisher.Start(&error)) {
            publisher.Accept(NumberedReading("k", 7));
            if (publisher.WaitUntilSent(kWaitMs)) {
                (void)!write(ready[1], "1", 1);
            }
        }
        // The child stays connected until it is killed. It also waits here after a failed start,
        // having written nothing, and the parent then runs into its time limit. _exit would end it
        // without running the exit handlers and static destructors inherited from the test
        // program.
        pause();
        _exit(0);
    }
    close(ready[1]);
    pollfd fd = {ready[0], POLLIN, 0};
    char byte = 0;
    const bool childReady = poll(&fd, 1, kWaitMs) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // FAIL leaves the test at once, so the child has to be killed and reaped first or it would
    // live on.
    if (!childReady) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the child did not publish";
    }

    // Arrives after the child has published, so both messages come from what the broker retained:
    // the status and the one state.
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/m4/#"));
    ASSERT_TRUE(subscriber.WaitFor([](const auto& got) { return got.size() >= 2; }, kWaitMs));
    ASSERT_EQ(subscriber.On("tressel/m4/status").at(0).payload, "online");
    EXPECT_EQ(NumbersOn(subscriber, "tressel/m4/k/state"), std::vector<int>{7});

    // SIGKILL cannot be caught, so the child has no chance to say goodbye. The "offline" that
    // follows is its MQTT will, which the broker publishes when the connection breaks off.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& got) { return got.back().payload == "offline"; },
                                   kWaitMs));
    EXPECT_EQ(subscriber.On("tressel/m4/status").at(1).payload, "offline");
}

// Waits (bounded) until a status report matches `wanted`; returns it.
bool WaitForReport(StatusLog& log, const std::function<bool(const MqttStatus&)>& wanted,
                   MqttStatus* found) {
    // Each round goes through the whole log from the start, so a state that lasted only a moment
    // is still found, and so is one reported before the call. The first match wins. On a timeout
    // `found` is left as it was.
    for (int waited = 0; waited < kWaitMs; waited += 20) {
        for (const MqttStatus& status : log.Reports()) {
            if (wanted(status)) {
                *found = status;
                return true;
            }
        }
        usleep(20 * 1000);
    }
    return false;
}

TEST(MqttPublisher, WrongPasswordIsRefusedWithAClearMessageThatNeverShowsIt) {
    TestBroker broker;
    const std::string passwords = broker.Folder() + "/passwords";
    ASSERT_TRUE(RunProgram(
        {"/usr/bin/mosquitto_passwd", "-b", "-c", passwords, "monitor", "right-secret-4711"},
        kWaitMs));
    // The password file and this configuration must be in place before Start, as the broker reads
    // them when it comes up.
    broker.SetExtraConfig("allow_anonymous false\npassword_file " + passwords + "\n");
    ASSERT_TRUE(broker.Start());

    MqttSettings wrong = SettingsFor(broker, "m5");
    wrong.username = "monitor";
    wrong.password = "wrong-secret-0815";
    StatusLog log;
    MqttPublisher refused(wrong, log.Callback());
    std::string error;
    // Start succeeds even with a wrong password: the refusal comes only once the broker answers,
    // and shows in the status.
    ASSERT_TRUE(refused.Start(&error)) << error;
    refused.Accept(NumberedReading("k", 1));
    MqttStatus status;
    ASSERT_TRUE(WaitForReport(
        log, [](const MqttStatus& s) { return s.problem.find("refused") != std::string::npos; },
        &status));
    const std::string text = MqttStatusText(status, wrong.host, wrong.port);
    EXPECT_TRUE(text.find("not authorised") != std::string::npos ||
                text.find("bad user name or password") != std::string::npos)
        << text;
    EXPECT_EQ(status.state, MqttStatus::State::Reconnecting);
    // The queued reading can never be delivered to a broker that refuses the login, so the stop is
    // given no time to wait for it.
    refused.Stop(0);
    // Both passwords contain "secret" and the user name does not, so this one search finds a
    // leaked password in any report.
    for (const MqttStatus& report : log.Reports()) {
        EXPECT_EQ(MqttStatusText(report, wrong.host, wrong.port).find("secret"), std::string::npos);
    }

    // The same broker and user with only the client id and password changed, which shows that the
    // password was the cause of the refusal.
    MqttSettings right = wrong;
    right.clientId = "test-m5-right";
    right.password = "right-secret-4711";
    MqttPublisher accepted(right);
    ASSERT_TRUE(accepted.Start(&error)) << error;
    accepted.Accept(NumberedReading("k", 2));
    EXPECT_TRUE(accepted.WaitUntilSent(kWaitMs));
}

TEST(MqttPublisher, ConnectsOverTlsTrustingOnlyTheGivenAuthority) {
    TestBroker broker;
    const std::string dir = broker.Folder();
    ASSERT_TRUE(MakeTestAuthorities(dir));
    ASSERT_TRUE(SignServerCertificate(dir, dir + "/server.crt", "IP:127.0.0.1", "1"));
    broker.SetExtraConfig(TlsBrokerConfig(dir, dir + "/server.crt"));
    ASSERT_TRUE(broker.Start());

    MqttSettings settings = TlsSettingsFor(broker, "m6", dir + "/ca.crt");
    std::string error;
    MqttPublisher trusted(settings);
    ASSERT_TRUE(trusted.Start(&error)) << error;
    trusted.Accept(NumberedReading("k", 1));
    EXPECT_TRUE(trusted.WaitUntilSent(kWaitMs));
    trusted.Stop();

    // A genuine authority, but not the one that signed the server's certificate. The file loads
    // and Start succeeds; the handshake is what fails.
    settings.clientId = "test-m6-other";
    settings.caFile = dir + "/other-ca.crt";
    StatusLog log;
    MqttPublisher untrusted(settings, log.Callback());
    ASSERT_TRUE(untrusted.Start(&error)) << error;
    untrusted.Accept(NumberedReading("k", 2));
    MqttStatus status;
    EXPECT_TRUE(WaitForReport(
        log, [](const MqttStatus& s) { return s.state == MqttStatus::State::Reconnecting; },
        &status));
    // A short wait, because the expected outcome is that it runs out.
    EXPECT_FALSE(untrusted.WaitUntilSent(500));

    settings.caFile = dir + "/missing.crt";
    MqttPublisher missing(settings);
    // Unlike a wrong authority, an unreadable file is found by Start itself, which returns false
    // and names the setting and the path.
    EXPECT_FALSE(missing.Start(&error));
    EXPECT_EQ(error, "mqtt: ca_file: cannot read " + dir + "/missing.crt");
}

// The rules change while the program runs, as the Alarms dialog applies them: first to the
// readings' alarms (whose events go out at once), then to the publisher. The alarm entity and its
// retained state follow, and what is kept passes the documented schema.
TEST(MqttPublisher, AlarmEntitiesFollowRulesChangedWhileRunning) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    MqttSettings settings = SettingsFor(broker, "m1");
    settings.discovery = true;
    MqttPublisher publisher(settings);
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;
    AlarmEvaluator alarms;
    ReadingFlow flow(alarms);
    flow.Add(&publisher);
    const std::string key = "1A-D6000000004711A2-temperature";
    // Each pass uses up one index, so the three passes below bring the values 25, 26 and 27, which
    // the limits of 20 and 40 are chosen around.
    int index = 25;
    const auto pass = [&] {
        const Reading reading = NumberedReading(key, index++);
        Feed(flow).Accept(reading);
        Feed(flow).PassEnded(reading.timeMs + 500);
    };
    const auto applyRules = [&](const std::vector<AlarmRule>& rules) {
        // The time given is that of the next reading, so the change falls between two passes:
        // after the reading at 25 s, whose pass ends at 25.5 s, it is 26 s.
        flow.ApplyAlarmRules(rules, 1709280000000 + index * 1000LL);
        // A set, so several rules for one sensor give a single key.
        std::set<std::string> keys;
        for (const AlarmRule& rule : rules) {
            keys.insert(rule.sensorKey);
        }
        publisher.SetAlarmKeys(keys);
    };
    const std::string config = "homeassistant/binary_sensor/tressel_m1/" + key + "_alarm/config";
    const std::string state = "tressel/m1/" + key + "/alarm_state";
    // What a subscriber arriving now finds retained (it waits for `count` messages).
    const auto kept = [&](std::size_t count) {
        EXPECT_TRUE(publisher.WaitUntilSent(kWaitMs));
        TestSubscriber late;
        EXPECT_TRUE(late.Subscribe(broker.Port(), "#"));
        // The result is not checked here: if too few messages come, the callers' checks on the
        // returned map fail and name the topic.
        late.WaitFor([count](const auto& got) { return got.size() >= count; }, 2000);
        // One more, had anything been left that should not.
        late.WaitFor([count](const auto& got) { return got.size() > count; }, 300);
        std::map<std::string, std::string> retained;
        for (const ReceivedMessage& message : late.Messages()) {
            retained[message.topic] = message.payload;
        }
        return retained;
    };

    pass();
    // The status, the state, the sensor's and the monitor's configs.
    EXPECT_EQ(kept(4).count(config), 0u) << "no rule, no alarm entity";

    AlarmRule rule;
    rule.sensorKey = key;
    rule.high = 20;
    applyRules({rule});
    pass(); // 26 is above 20
    // The four from before, plus the alarm's config and its state.
    std::map<std::string, std::string> now = kept(6);
    ASSERT_EQ(now.count(config), 1u);
    EXPECT_NE(now[state].find("\"active\":true"), std::string::npos) << now[state];
    std::string lines;
    // rfind with position 0 tests for a prefix. What lies outside homeassistant/ is labelled
    // "state", the monitor's status included.
    for (const auto& [topic, payload] : now) {
        lines += (topic.rfind("homeassistant/", 0) == 0 ? "config\t" : "state\t") + topic + "\t" +
                 payload + "\n";
    }
    ScratchFolder folder;
    const std::string file = folder.Write("messages.tsv", lines);
    const Finished check = RunToEnd("/usr/bin/python3", {TRESSEL_HA_CHECK, file}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The sensor's, the monitor's and the alarm's.
    EXPECT_NE(check.out.find("3 configs"), std::string::npos) << check.out;

    rule.high = 40; // the next reading is inside it again
    applyRules({rule});
    pass();
    now = kept(6);
    EXPECT_EQ(now.count(config), 1u);
    EXPECT_NE(now[state].find("\"active\":false"), std::string::npos) << now[state];

    // Without rules the six retained messages go back to four: both the alarm's config and its
    // state must leave the broker, or a later subscriber would still find the entity.
    applyRules({});
    now = kept(4);
    EXPECT_EQ(now.count(config), 0u);
    EXPECT_EQ(now.count(state), 0u);
    EXPECT_EQ(now.count("homeassistant/sensor/tressel_m1/" + key + "_temperature/config"), 1u)
        << "the sensor's own entity stays";
}

// The reason follows what happened last: refused while nothing listens, then a listener that
// takes the connection and never answers ends it by the keep-alive, and the status says so.
TEST(MqttPublisher, TheStatusReasonFollowsTheLatestFailure) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // Zeroed, so the port is 0 and bind picks a free one; getsockname then reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound but not listening: connections to it are refused.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(ApplyMqttUrl("mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
                             &settings, &error));
    settings.monitorId = "m7";
    settings.clientId = "test-m7";
    // Short, so that the silent listener is noticed within the 20 seconds allowed below.
    settings.keepaliveSeconds = 5;
    StatusLog log;
    MqttPublisher publisher(settings, log.Callback());
    ASSERT_TRUE(publisher.Start(&error)) << error;
    MqttStatus status;
    ASSERT_TRUE(WaitForReport(
        log, [](const MqttStatus& s) { return s.problem.find("refused") != std::string::npos; },
        &status));
    ASSERT_EQ(listen(listener, 4), 0); // the kernel takes the connection; no one answers
    const auto keepAlive = [](const MqttStatus& s) {
        return s.problem.find("keep-alive") != std::string::npos;
    };
    // Asks for the current status instead of searching the log, which still holds the earlier
    // "refused" reports. The point is that the newer reason has replaced the older one.
    for (int waited = 0; waited < 20000 && !keepAlive(publisher.Status()); waited += 50) {
        usleep(50 * 1000);
    }
    status = publisher.Status();
    EXPECT_TRUE(keepAlive(status)) << status.problem;
    EXPECT_EQ(status.problem.find("refused"), std::string::npos) << status.problem;
    publisher.Stop(0);
    close(listener);
}

// A TLS failure says which check failed, one server certificate per case.
TEST(MqttPublisher, TlsFailuresSayWhichCheckFailed) {
    struct Case {
        const char* name;
        const char* altName; // the server certificate's subjectAltName
        const char* days;    // its validity from now; negative: expired
        const char* trusted; // the authority the publisher trusts
        const char* said;
    };
    // Each case breaks a single check and passes the other two: the first has the right name and
    // dates but another signer, the second a trusted signer and valid dates, the third a trusted
    // signer and the right name.
    const Case cases[] = {
        {"unknown authority", "IP:127.0.0.1", "1", "other-ca", "unknown certificate authority"},
        {"host name", "DNS:broker.example", "1", "ca", "host name mismatch"},
        {"expired", "IP:127.0.0.1", "-1", "ca", "certificate has expired"},
    };
    ScratchFolder folder;
    const std::string dir = folder.Path();
    ASSERT_TRUE(MakeTestAuthorities(dir));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cert = dir + "/" + c.name + ".crt";
        ASSERT_TRUE(SignServerCertificate(dir, cert, c.altName, c.days));
        // A new broker for each case, since the certificate is part of its configuration. The
        // monitor and client ids can therefore be the same every time.
        TestBroker broker(TlsBrokerConfig(dir, cert));
        ASSERT_TRUE(broker.Start());
        const MqttSettings settings = TlsSettingsFor(broker, "m8", dir + "/" + c.trusted + ".crt");
        std::string error;
        StatusLog log;
        MqttPublisher publisher(settings, log.Callback());
        ASSERT_TRUE(publisher.Start(&error)) << error;
        MqttStatus status;
        EXPECT_TRUE(WaitForReport(
            log, [](const MqttStatus& s) { return s.problem.find("TLS") != std::string::npos; },
            &status));
        EXPECT_NE(status.problem.find(c.said), std::string::npos) << status.problem;
        publisher.Stop(0);
    }
}

} // namespace
