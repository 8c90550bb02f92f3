/*
 * Words an alarm's raise or clear and sends it to the desktop's notification service over D-Bus.
 * Notify skips events that carry a reason, packs the call's eight arguments and sends it without
 * waiting; a watcher takes the answer later. The flag failureSaid_ is shared with the pending
 * watchers, so of many failed calls one is reported.
 */
#include "app/readview/desktop_notifier.h"

#include "app/readview/readings_model.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <cstdio>

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
const char* const kAppName = "Tressel";
constexpr int kServerDefaultTimeout = -1;

} // namespace

QString NotificationSummary(const AlarmEvent& event, const QString& sensorName) {
    return (event.raised ? QStringLiteral("Alarm: ") : QStringLiteral("Alarm cleared: ")) +
           sensorName;
}

QString NotificationBody(const AlarmEvent& event) {
    if (event.raised) {
        return AlarmText(event.condition, event.limit, event.value);
    }
    return QString::fromLatin1(AlarmConditionName(event.condition)) + QStringLiteral(" cleared");
}

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::Notify(const AlarmEvent& event, const QString& sensorName) {
    if (!event.reason.empty()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    QVariantMap hints;
    // The service expects the urgency as a byte, hence the uchar; an int would travel as another
    // D-Bus type. 2 is critical, 1 normal.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(static_cast<uchar>(event.raised ? 2 : 1)));
    // The 0u is replaces_id: unsigned as the signature wants, and zero to open a new notification.
    call << QString::fromLatin1(kAppName) << 0u << QStringLiteral("dialog-warning")
         << NotificationSummary(event, sensorName) << NotificationBody(event) << QStringList()
         << hints << kServerDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    // The lambda holds its own share of the flag, so an answer that comes after the notifier is
    // gone can still use it. The watcher has no parent; deleteLater frees it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [said = failureSaid_](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError() && !*said) {
                             *said = true;
                             std::fprintf(stderr,
                                          "tressel-sensor: no desktop notification of alarms: "
                                          "%s\n",
                                          qPrintable(reply.error().message()));
                         }
                         finished->deleteLater();
                     });
}
