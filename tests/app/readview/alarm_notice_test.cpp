// Alarms that are noticed: the count of raised alarms in the readings window's title and status
// bar, and each raise and clear as a desktop notification, sent over a real session bus (a
// dbus-daemon of the test's own) to a small service that owns the notification service's name
// and records the calls.
#include "app/readview/active_alarms.h"
#include "app/readview/desktop_notifier.h"
#include "app/readview/readings_model.h"
#include "app/readview/readings_window.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Fixes the time, the limit (30) and the value (31.5), so tests differ in key, condition and
// direction alone. The notification test below expects a body built from the same 30 and 31.5;
// change them together.
AlarmEvent Event(const std::string& key, AlarmCondition condition, bool raised) {
    AlarmEvent event;
    event.timeMs = 1709280000000;
    event.sensorKey = key;
    event.condition = condition;
    event.raised = raised;
    event.limit = 30;
    event.value = 31.5;
    return event;
}

TEST(ActiveAlarms, CountsEachRaisedConditionOnceAndTellsOnlyOfEvents) {
    ActiveAlarms alarms;
    std::vector<int> counts;
    // One entry per callback, so the length of the list also shows which calls reported nothing.
    alarms.SetChanged([&](int count, const std::vector<AlarmEvent>&) { counts.push_back(count); });
    ReadingPass pass;
    // A pass mixes readings and events in one list; this plain reading must not add to the count.
    pass.items.emplace_back(Reading{});
    pass.items.emplace_back(Event("a", AlarmCondition::High, true));
    pass.items.emplace_back(Event("a", AlarmCondition::Stale, true));
    pass.items.emplace_back(Event("b", AlarmCondition::Low, true));
    // Three raises in one pass give one callback with the final count 3, not three callbacks.
    // Sensor "a" counts twice, because its high and its stale alarm are separate conditions.
    alarms.PassEnded(pass);
    alarms.PassEnded(ReadingPass{});                             // no events: nothing to tell
    alarms.AlarmChanged(Event("a", AlarmCondition::High, true)); // raised again: still one
    alarms.AlarmChanged(Event("a", AlarmCondition::Stale, false));
    alarms.AlarmChanged(Event("c", AlarmCondition::Low, false)); // never raised
    // In order: 3 after the pass, no entry for the empty pass, 3 again for the repeated raise, 2
    // once a's stale alarm clears, and still 2 for the clear of "c". Each event is reported even
    // when the count stays the same.
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 2, 2}));
    EXPECT_EQ(AlarmCountText(0), "");
    EXPECT_EQ(AlarmCountText(1), "1 alarm");
    EXPECT_EQ(AlarmCountText(2), "2 alarms");
}

TEST(ActiveAlarms, TheReadingsWindowShowsTheCountInItsTitleAndStatusBar) {
    ReadingsWindow window;
    // Kept so that the suffix is checked against whatever the title is, and so that a count of 0
    // must bring back exactly this text.
    const QString plain = window.windowTitle();
    auto* bar = window.findChild<QStatusBar*>(QStringLiteral("AlarmBar"));
    ASSERT_NE(bar, nullptr);
    // A child widget counts as visible only while its window is shown, so without this the
    // visibility check after the count would fail.
    window.show();
    window.ShowAlarmCount(2);
    EXPECT_EQ(window.windowTitle(), plain + QStringLiteral(" (2 alarms)"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("2 alarms raised"));
    window.ShowAlarmCount(0);
    EXPECT_EQ(window.windowTitle(), plain);
    EXPECT_FALSE(bar->isVisible());
}

// The notification service as a test double on the bus: it records every Notify call and
// answers with an id, as the real service does.
class RecordingNotifications : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false makes Qt answer the caller with a D-Bus error, so anything but Notify is
        // refused and not recorded.
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications") ||
            message.member() != QStringLiteral("Notify")) {
            return false;
        }
        calls.push_back(message.arguments());
        // The call is stored first, so the ids start at 1 and grow by one. The cast matters:
        // Notify replies with a 32-bit unsigned id, and a plain size_t would go out as another
        // D-Bus type.
        connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(calls.size()))));
        return true;
    }
    std::vector<QList<QVariant>> calls;
};

// A session bus of the test's own, stopped at the end.
class SessionBus {
  public:
    // The daemon prints its address as a line on standard output, so the constructor polls that
    // output up to 100 times. It waits for the line end, since a partly read line would give a cut
    // address. If none comes, the address stays empty and the tests must check for that.
    SessionBus() : daemon_("/usr/bin/dbus-daemon", Setup()) {
        for (int i = 0; i < 100 && address_.empty(); ++i) { // at most 5 s
            const std::string out = daemon_.OutSoFar();
            const std::size_t end = out.find('\n');
            if (end != std::string::npos) {
                address_ = out.substr(0, end);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    // Runs before the members are destroyed, so the child object still exists when the signal is
    // sent.
    ~SessionBus() { daemon_.Signal(SIGTERM); }
    const std::string& Address() const { return address_; }

  private:
    static ChildSetup Setup() {
        ChildSetup setup;
        // Without --nofork the daemon would move to the background, and the signal from the
        // destructor would miss it.
        setup.args = {"--session", "--nofork", "--nopidfile", "--print-address"};
        return setup;
    }
    ChildProcess daemon_;
    std::string address_;
};

TEST(DesktopNotifier, ARaiseAndAClearReachTheNotificationServiceTheStopsClearDoesNot) {
    SessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon gave no address (Debian's dbus package)";
    const QString address = QString::fromStdString(bus.Address());
    // The recorder and the notifier get separate named connections, so the calls really cross the
    // bus. The names are needed again to close them at the end.
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected()) << qPrintable(service.lastError().message());
    RecordingNotifications recorder;
    // The object goes up before the service name is claimed, so whoever sees the name can already
    // call the object.
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    {
        DesktopNotifier notifier(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        notifier.Notify(Event("k", AlarmCondition::High, true), QStringLiteral("Office"));
        notifier.Notify(Event("k", AlarmCondition::High, false), QStringLiteral("Office"));
        AlarmEvent stopped = Event("k", AlarmCondition::Stale, false);
        // This reason is what sets the event apart from an ordinary clear, like the one sent just
        // before it.
        stopped.reason = kMonitorStoppedReason;
        notifier.Notify(stopped, QStringLiteral("Office"));
        // Waiting here runs the event loop, in which the recorder gets its calls; a plain sleep
        // would leave them undelivered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.calls.size() >= 2; }, 5000));
        QTest::qWait(200); // had the stop's clear been sent, it would be here by now
    }
    ASSERT_EQ(recorder.calls.size(), 2u);
    struct Expected {
        QString summary;
        QString body;
        uchar urgency;
    };
    // Built from the events above: a raise is sent with urgency 2 (critical), a clear with 1
    // (normal).
    const Expected expected[] = {
        {QStringLiteral("Alarm: Office"), AlarmText(AlarmCondition::High, 30, 31.5), 2},
        {QStringLiteral("Alarm cleared: Office"), QStringLiteral("high cleared"), 1},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QList<QVariant>& call = recorder.calls[i];
        // The indexes below follow the argument order of Notify: 0 is the application name, 3 the
        // summary, 4 the body, 6 the hints and 7 the timeout, where -1 leaves the duration to the
        // service.
        ASSERT_EQ(call.size(), 8);
        EXPECT_EQ(call[0].toString(), QStringLiteral("Tressel"));
        EXPECT_EQ(call[3].toString(), expected[i].summary);
        EXPECT_EQ(call[4].toString(), expected[i].body);
        // The hints arrive as a still packed D-Bus argument, so they need qdbus_cast before a key
        // can be looked up.
        EXPECT_EQ(qdbus_cast<QVariantMap>(call[6]).value(QStringLiteral("urgency")).value<uchar>(),
                  expected[i].urgency);
        EXPECT_EQ(call[7].toInt(), -1);
    }
    // Qt keeps a named connection open until it is closed by name, even after the local objects
    // are gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
}

// The windowed program on a demo pass that raises the office's high alarm: the notification
// service hears of the raise, unless [notifications] turns it off. (The stop's clear is never
// shown.)
TEST(DesktopNotifier, TheProgramNotifiesARaisedAlarmUnlessTheSettingTurnsItOff) {
    SessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon gave no address (Debian's dbus package)";
    const QString address = QString::fromStdString(bus.Address());
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("program"));
    RecordingNotifications recorder;
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    struct Case {
        const char* tressel;
        std::size_t calls;
    };
    // Three passes with the alarm raised throughout still give one call, since a lasting alarm is
    // not announced again.
    const Case cases[] = {{"", 1}, {"[notifications]\ndesktop = false\n", 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tressel);
        // The recorder outlives the cases; without this the second one would still see the first
        // one's call.
        recorder.calls.clear();
        ScratchFolder folder;
        std::filesystem::create_directories(folder.File("config/tressel"));
        folder.Write("config/tressel/tressel.toml", test.tressel);
        // With the limit at -100, any ordinary temperature is too high, so the raise does not hang
        // on the exact demo value.
        folder.Write("config/tressel/alarms.toml",
                     "[[alarm]]\nsensor = \"44454D4F01-D6000000004711A2-temperature\"\n"
                     "high = -100\n");
        ChildSetup setup;
        setup.workDir = folder.Path();
        setup.unset = {"ZOLT_PORT", "ZOLT_NETWORK"};
        const std::string transcript = folder.File("transcript.txt");
        // The offscreen platform needs no display, and the bus address keeps the notifications
        // away from the desktop of whoever runs the test. The XDG folders point into the scratch
        // folder, so the program finds the two files written above and not the user's own.
        setup.set = {"QT_QPA_PLATFORM=offscreen",
                     "TRESSEL_AUTO_OK=1",
                     "TRESSEL_VIRTUAL_CLOCK=1",
                     "TRESSEL_PASSES=3",
                     "TRESSEL_TRANSCRIPT=" + transcript,
                     "XDG_RUNTIME_DIR=" + folder.Path(),
                     "XDG_DATA_HOME=" + folder.Path(),
                     "XDG_CONFIG_HOME=" + folder.File("config"),
                     "DBUS_SESSION_BUS_ADDRESS=" + bus.Address()};
        ChildProcess program(TRESSEL_SENSOR_PATH, setup);
        ASSERT_TRUE(program.Started());
        // The bus is served from this thread's event loop while the program runs its passes.
        const auto passes = [&] {
            // Opened anew on each poll. While the transcript does not exist yet, no line can be
            // read and the count is 0.
            std::ifstream in(transcript);
            std::string line;
            int count = 0;
            while (std::getline(in, line)) {
                count += line.rfind("endpass ", 0) == 0 ? 1 : 0;
            }
            return count;
        };
        // An expectation rather than an assertion, so after a timeout the program is still waited
        // for and its error output shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return passes() >= 3; }, 60000));
        QTest::qWait(300); // a notification sent at the first pass has long arrived
        const Finished end = program.Wait(30);
        EXPECT_EQ(end.status, 0) << end.err;
        ASSERT_EQ(recorder.calls.size(), test.calls);
        if (test.calls > 0) {
            EXPECT_EQ(recorder.calls[0][3].toString(), QStringLiteral("Alarm: Office"));
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

} // namespace
