// The publisher's status on the main window's status bar label, with a real broker the test
// starts and stops: connected, then reconnecting once the broker is gone.
#include "app_fixture.h"

#include "app/windows/publish_status_label.h"
#include "tests/publish/test_broker.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

using PublishStatusTest = AppTest;

TEST_F(PublishStatusTest, BrokerStatusReachesTheStatusBarLabel) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(ApplyMqttUrl(broker.Url(), &settings, &error)) << error;
    settings.monitorId = "label";
    settings.clientId = "label-test";
    const QString prefix = QString("MQTT 127.0.0.1:%1: ").arg(broker.Port());
    const auto label = [this] {
        const QLabel* shown = Part<QLabel>(Form(), "PublishStatus");
        return shown != nullptr ? shown->text() : QString();
    };
    {
        MqttPublisher publisher(settings, PublishStatusToMainForm(settings, qApp));
        ASSERT_TRUE(publisher.Start(&error)) << error;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return label() == prefix + "connected, 0 queued, 0 dropped"; }, 10000))
            << label().toStdString();
        broker.Stop();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return label().startsWith(prefix + "reconnecting"); }, 10000))
            << label().toStdString();
    }
    // The publisher's last reports are delivered here, not in a later test's window.
    QCoreApplication::processEvents();
}

} // namespace
