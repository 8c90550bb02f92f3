#include "app/windows/windowed_run.h"

#include "app/program/application_arguments.h"
#include "app/program/display_check.h"
#include "app/program/history_write_watch.h"
#include "app/program/notification_settings.h"
#include "app/program/program_outputs.h"
#include "app/program/program_readings.h"
#include "app/program/program_texts.h"
#include "app/program/scan_health.h"
#include "app/program/startup_outcome.h"
#include "app/program/transcript_file.h"
#include "app/readview/active_alarms.h"
#include "app/readview/desktop_notifier.h"
#include "app/readview/readings_model.h"
#include "app/readview/readings_window.h"
#include "app/windows/escape_key_filter.h"
#include "app/windows/main_window.h"
#include "app/windows/message_boxes.h"
#include "app/windows/paint_pacer.h"
#include "app/windows/publish_status_label.h"
#include "app/windows/stop_signal_notifier.h"
#include "app/windows/tag_window.h"
#include "app/windows/terminate_request.h"
#include "app/windows/window_placement.h"
#include "history/history_series.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_utc_time.h"
#include "publish/mqtt_settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmapCache>
#include <QScreen>
#include <QSessionManager>
#include <QThreadPool>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// No pixmap cache: see below.
constexpr int kPixmapCacheKilobytes = 0;

// The readings window beside the main window: where it was last time, or as tall as the screen
// (so that the rows of a whole network show at once) to the right of the main window.
void PlaceReadingsWindow(ReadingsWindow& readingsWindow, const TSensorMainForm& mainForm,
                         bool rememberWindows) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    if (rememberWindows && readingsWindow.HasSavedGeometry()) {
        readingsWindow.setGeometry(
            KeptOnScreen(readingsWindow.geometry(), screen->availableGeometry()));
        return;
    }
    const QRect available = screen->availableGeometry();
    // The main window's title bar, or a step as tall where it is not framed yet.
    constexpr int kLeastTitleStep = 24;
    const int title =
        std::max(mainForm.frameGeometry().height() - mainForm.height(), kLeastTitleStep);
    const QRect place =
        ReadingsWindowPlace(available, mainForm.frameGeometry(),
                            QSize(readingsWindow.width(), available.height()), 0, title);
    readingsWindow.resize(place.size());
    readingsWindow.move(place.topLeft());
}

// What the readings window calls the sensor of `sensorKey`; its key while it has no row.
QString SensorName(const ReadingsModel& model, const std::string& sensorKey) {
    const int row = model.RowOf(sensorKey);
    const QString name =
        row < 0 ? QString() : model.data(model.index(row, ReadingsModel::SensorColumn)).toString();
    return name.isEmpty() ? QString::fromStdString(sensorKey) : name;
}

// The windows from start-up to the end of the message loop; throws what their parts throw.
// The main window is shown (and its start-up run) before the history store is opened, so that a
// store of months of readings never holds up the first window; the first pass ends long after.
int RunWindows(const ProgramStart& start, QApplication& application) {
    const CommandLine& line = start.line;
    TerminateRequest terminate;
    StopSignalNotifier stopSignals(terminate);
    ProgramReadings readings(line, false, ProgramReadings::HistoryOpening::WhenAsked);
    ScanHealth health; // what /readyz reads: made before the outputs, so that it goes after them
    // Made before the windows, so that they go after the windows, as the readings do.
    ProgramOutputs outputs;
    std::string error;
    const OutputStatusLine statusToMainForm = OutputStatusToMainForm(&application);
    if (!outputs.ReadSettings(line, &error) ||
        !outputs.Start(false, line, &readings, statusToMainForm, &health, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        return kExitBadUsage;
    }
    std::unique_ptr<HistorySeries> series;
    ReadingsWindow readingsWindow;
    readingsWindow.SetAlarmRules(readings.AlarmRules(), readings.AlarmsPath(),
                                 [&readings, &outputs](const std::vector<AlarmRule>& rules) {
                                     readings.ApplyAlarmRules(rules, OsUtcMilliseconds());
                                     outputs.ApplyAlarmRules(rules);
                                 });
    if (!readings.AlarmsError().empty()) {
        readingsWindow.SetNotice(QString::fromStdString(readings.AlarmsError()) +
                                 QStringLiteral(" (no alarms are evaluated)"));
    }
    TSensorMainForm mainForm(terminate);
    SensorMainForm = &mainForm;
    mainForm.SetReadingsWindow(&readingsWindow);
    mainForm.SetReadingSink(&readings.Sink());
    mainForm.SetPassLimit(start.switches.passLimit);
    // /readyz follows the pass ends, as in headless mode.
    HistoryWriteWatch historyWrites(readings, !start.line.noHistory);
    mainForm.SetPassEnded([&](int) {
        health.PassEnded(historyWrites.AfterPass());
        outputs.PassEnded();
    });
    // Runs on the virtual clock are tests: their windows start from the same places every
    // time, and they leave no places behind.
    const bool rememberWindows = !OsVirtualClockOn();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!(rememberWindows && mainForm.RestoreWindowGeometry()) && screen != nullptr) {
        mainForm.move(screen->availableGeometry().topLeft());
    }
    mainForm.show(); // runs the start-up
    readings.OpenHistory();
    if (!outputs.Start(true, line, &readings, statusToMainForm, &health, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        return kExitBadUsage;
    }
    // The readings window is fed last, after the history has the pass; its plots read the
    // history store when there is one, else the readings of this run.
    readings.AddSink(&readingsWindow.Model());
    // The alarms raised now, in both windows' titles and status bars, and each raise and clear
    // as a desktop notification unless [notifications] says `desktop = false` (the start has
    // checked the file). Only with a session bus to hand: none is started for us.
    NotificationSettings notifications;
    std::string notificationsError;
    LoadNotificationSettings(DefaultConfigPath(), &notifications, &notificationsError);
    std::unique_ptr<DesktopNotifier> notifier;
    if (notifications.desktop && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        notifier = std::make_unique<DesktopNotifier>();
    }
    ActiveAlarms activeAlarms;
    activeAlarms.SetChanged([&](int count, const std::vector<AlarmEvent>& events) {
        mainForm.ShowAlarmCount(count);
        readingsWindow.ShowAlarmCount(count);
        if (notifier == nullptr) {
            return;
        }
        for (const AlarmEvent& event : events) {
            notifier->Notify(event, SensorName(readingsWindow.Model(), event.sensorKey));
        }
    });
    readings.AddSink(&activeAlarms);
    if (readings.HasHistory()) {
        series = std::make_unique<HistorySeries>(readings.HistoryPath());
        readingsWindow.SetHistorySource(series.get());
    }
    PlaceReadingsWindow(readingsWindow, mainForm, rememberWindows);
    readingsWindow.show();
    const auto saveWindows = [&] {
        if (rememberWindows) {
            mainForm.SaveWindowGeometry();
            readingsWindow.SaveLayout();
        }
    };
    // A session that ends may not wait for the loop to return.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [&](QSessionManager&) { saveWindows(); });
    terminate.RunMessageLoop();
    readings.MonitorStopped(OsUtcMilliseconds());
    saveWindows();
    return StartupCheckFailed() ? kExitStartupFailed : 0;
}

// With shared-memory images every paint of a window first waits for the X server to be done
// with the last one (a round trip, handed over by the connection's reader thread); the
// windows' changes are a status line or a few cells at a time, cheaper sent as they are.
// A user's own choice is kept.
void SendWindowImagesOverTheConnection() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}

// The raster engine splits a fill taller than about a hundred rows (a scroll bar, a table's
// grid) over the global thread pool and waits for it: with a thread for every core, a paint
// woke several threads for a few microseconds of work each. One thread does the same
// work with one wake-up; nothing else of this program uses the pool.
void PaintFillsOnOnePoolThread() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace

int RunWindowed(const ProgramStart& start) {
    if (!DisplayAvailable()) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    PrepareProgramCore(start.switches);
    if (!start.switches.transcriptPath.empty()) {
        OpenTranscript(start.switches.transcriptPath.c_str());
    }
    SetMessageBoxesAnsweredAtOnce(start.switches.autoOk);

    SendWindowImagesOverTheConnection();
    ApplicationArguments arguments;
    QApplication application(arguments.argc, arguments.argv);
    PaintFillsOnOnePoolThread();
    KeepNumbersInCLocale();
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    EscapeKeyFilter escapeKey;
    application.installEventFilter(&escapeKey);
    PaintPacer paintPacer;
    application.installEventFilter(&paintPacer);
    // The style keeps the pixmaps it draws scroll bars and frames from, one for every size and
    // state it met; a tag window's scroll bars meet new sizes pass after pass, so the cache never
    // stops growing: with the default bound (10 MiB) over hours, and with any bound (1 MiB, 64
    // KiB) the heap still grew by 0.1 MiB every 1000 passes past it. Without it the style draws
    // those pixmaps at each paint (a window is painted at most every 40 ms) and the heap stays
    // flat.
    QPixmapCache::setCacheLimit(kPixmapCacheKilobytes);

    int status = 0;
    try {
        status = RunWindows(start, application);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QString::fromLatin1(kProgramTitle),
                              QString::fromLocal8Bit(error.what()));
        status = StartupCheckFailed() ? kExitStartupFailed : 0;
    }
    CloseTranscript();
    return status;
}
