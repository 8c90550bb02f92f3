// The program's entry: reads the command line (none: the windows as always), checks that windows
// can be opened, applies the test and diagnostic switches, sets up where readings go, creates the
// main window (whose first show starts everything) and runs the message loop until the program is
// asked to end. With --headless it runs the same start-up and scan cycle without windows.
// Exit status: 0, 1 when a start-up check failed, 2 for bad usage.
#include "app/headless/headless_run.h"
#include "app/program/command_line.h"
#include "app/program/display_check.h"
#include "app/program/local_tag_folder.h"
#include "app/program/program_publisher.h"
#include "app/program/program_readings.h"
#include "app/program/program_texts.h"
#include "app/program/run_switches.h"
#include "app/program/startup_outcome.h"
#include "app/program/transcript_file.h"
#include "app/readview/readings_window.h"
#include "app/windows/escape_key_filter.h"
#include "app/windows/main_window.h"
#include "app/windows/message_boxes.h"
#include "app/windows/publish_status_label.h"
#include "app/windows/stop_signal_notifier.h"
#include "app/windows/tag_window.h"
#include "app/windows/terminate_request.h"
#include "app/windows/window_placement.h"
#include "cluster/handler_binding.h"
#include "history/history_series.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_utc_time.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr const char* kProgramVersion = "tressel-sensor " TRESSEL_VERSION;

// The command line's verdict: -1 to go on, else the exit status.
int ReadCommandLine(int argc, char** argv, CommandLine* line) {
    std::string error;
    switch (ParseCommandLine(argc, argv, line, &error)) {
    case CommandLineResult::ShowHelp:
        std::fputs(CommandLineHelp().c_str(), stdout);
        return 0;
    case CommandLineResult::ShowVersion:
        std::printf("%s\n", kProgramVersion);
        return 0;
    case CommandLineResult::BadUsage:
        std::fprintf(stderr, "tressel-sensor: %s (see --help)\n", error.c_str());
        return kExitBadUsage;
    case CommandLineResult::Run:
        break;
    }
    if (line->tags) {
        std::error_code failed;
        if (!std::filesystem::is_directory(*line->tags, failed)) {
            std::fprintf(stderr, "tressel-sensor: --tags %s is not a folder (see --help)\n",
                         line->tags->c_str());
            return kExitBadUsage;
        }
        SetLocalTagFolder(std::filesystem::absolute(*line->tags, failed).string());
    }
    ApplyToEnvironment(*line);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const int status = ReadCommandLine(argc, argv, &line); status >= 0) {
        return status;
    }
    RunSwitches switches;
    if (std::string error; !ReadRunSwitches(&switches, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s (see --help)\n", error.c_str());
        return kExitBadUsage;
    }
    if (line.headless) {
        if (switches.virtualClock) {
            OsUseVirtualClock(kVirtualClockStartMs);
        }
        BindClusterHandlers();
        return RunHeadless(line, switches);
    }
    if (!DisplayAvailable()) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    if (switches.virtualClock) {
        OsUseVirtualClock(kVirtualClockStartMs);
    }
    if (!switches.transcriptPath.empty()) {
        OpenTranscript(switches.transcriptPath.c_str());
    }
    SetMessageBoxesAnsweredAtOnce(switches.autoOk);

    // Qt gets no arguments: the command line is the program's own.
    char programName[] = "tressel-sensor";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    // Qt adopts the user's locale for the C library too; the program's texts are printf-formatted
    // ("%5.1f"), so numbers keep their full stop whatever the locale says.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    EscapeKeyFilter escapeKey;
    application.installEventFilter(&escapeKey);
    TerminateRequest terminate;
    StopSignalNotifier stopSignals(terminate);

    try {
        // The group handlers give walked tags their effect; bound once, before any walk.
        BindClusterHandlers();
        ProgramReadings readings(line, false);
        ProgramPublisher publisher;
        std::string error;
        if (!publisher.Start(line, &readings,
                             PublishStatusToMainForm(publisher.Settings(), &application), &error)) {
            std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
            CloseTranscript();
            return kExitBadUsage;
        }
        // The readings window is fed last, after the history has the pass; its plots read the
        // history store when there is one, else the readings of this run.
        std::unique_ptr<HistorySeries> series;
        ReadingsWindow readingsWindow;
        readings.AddSink(&readingsWindow.Model());
        if (readings.HasHistory()) {
            series = std::make_unique<HistorySeries>(readings.HistoryPath());
            readingsWindow.SetHistorySource(series.get());
        }
        readingsWindow.SetAlarmRules(readings.AlarmRules(), readings.AlarmsPath(),
                                     [&readings](const std::vector<AlarmRule>& rules) {
                                         readings.ApplyAlarmRules(rules, OsUtcMilliseconds());
                                     });
        if (!readings.AlarmsError().empty()) {
            readingsWindow.SetNotice(QString::fromStdString(readings.AlarmsError()) +
                                     QStringLiteral(" (no alarms are evaluated)"));
        }
        TSensorMainForm mainForm(terminate);
        SensorMainForm = &mainForm;
        mainForm.SetReadingsWindow(&readingsWindow);
        mainForm.SetPassLimit(switches.passLimit);
        // Runs on the virtual clock are tests: their windows start from the same places every
        // time, and they leave no places behind.
        const bool rememberWindows = !OsVirtualClockOn();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!(rememberWindows && mainForm.RestoreWindowGeometry()) && screen != nullptr) {
            mainForm.move(screen->availableGeometry().topLeft());
        }
        mainForm.show(); // runs FormShow
        if (rememberWindows && readingsWindow.HasSavedGeometry() && screen != nullptr) {
            readingsWindow.setGeometry(
                KeptOnScreen(readingsWindow.geometry(), screen->availableGeometry()));
        } else if (screen != nullptr) {
            // As tall as the screen, so that the rows of a whole network show at once.
            const QRect available = screen->availableGeometry();
            const QRect place =
                ReadingsWindowPlace(available, mainForm.frameGeometry(),
                                    QSize(readingsWindow.width(), available.height()), 0);
            readingsWindow.resize(place.size());
            readingsWindow.move(place.topLeft());
        }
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
        saveWindows();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QString::fromLatin1(kProgramTitle),
                              QString::fromLocal8Bit(error.what()));
    }
    CloseTranscript();
    return StartupCheckFailed() ? kExitStartupFailed : 0;
}
