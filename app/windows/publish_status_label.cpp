/*
 * Carries status reports from the threads of the publisher and the outputs to the main window: the
 * text is made on the reporting thread, then a queued call on the context object's thread sets the
 * label.
 */
#include "app/windows/publish_status_label.h"

#include "app/windows/main_window.h"
#include "publish/mqtt_status.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

MqttPublisher::StatusCallback PublishStatusToMainForm(const MqttSettings& settings,
                                                      QObject* context) {
    // settings is held by reference and read at each report, so it must outlive the callback.
    return [&settings, context](const MqttStatus& status) {
        const QString text =
            QString::fromStdString(MqttStatusText(status, settings.host, settings.port));
        QMetaObject::invokeMethod(
            context,
            [text] {
                // Tested when the queued call runs, as the window may have gone since the report.
                if (SensorMainForm != nullptr) {
                    SensorMainForm->SetPublishStatus(text);
                }
            },
            Qt::QueuedConnection);
    };
}

OutputStatusLine OutputStatusToMainForm(QObject* context) {
    return [context](const char* output, const std::string& line) {
        // Copied before queueing, because the caller's pointer and string need not outlast this
        // call.
        const QString name = QString::fromLatin1(output);
        const QString text = QString::fromStdString(line);
        QMetaObject::invokeMethod(
            context,
            [name, text] {
                if (SensorMainForm != nullptr) {
                    SensorMainForm->SetOutputStatus(name, text);
                }
            },
            Qt::QueuedConnection);
    };
}
