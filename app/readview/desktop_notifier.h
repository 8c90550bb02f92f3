// Alarm raises and clears as desktop notifications, through the freedesktop notification
// service on the session bus (org.freedesktop.Notifications). The calls are asynchronous: a
// desktop without the service, or one slow to answer, never holds up the windows; a call that
// fails is said once on stderr.
#pragma once

#include "readings/reading.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class DesktopNotifier {
  public:
    // `bus`: the session bus unless a test gives another.
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // One notification for `event`, named by `sensorName` (the readings window's name of the
    // sensor). A clear at the monitor's stop is not shown: the user is closing the program.
    void Notify(const AlarmEvent& event, const QString& sensorName);

  private:
    QDBusConnection bus_;
    std::shared_ptr<bool> failureSaid_ = std::make_shared<bool>(false);
};

// What a notification says of `event`: its summary and body.
QString NotificationSummary(const AlarmEvent& event, const QString& sensorName);
QString NotificationBody(const AlarmEvent& event);
