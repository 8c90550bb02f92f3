#include "app/headless_run.h"

#include "app/local_tag_files.h"
#include "app/program_header.h"
#include "app/program_publisher.h"
#include "app/program_readings.h"
#include "app/program_texts.h"
#include "app/program_web.h"
#include "app/scan_cycle.h"
#include "app/startup_outcome.h"
#include "app/stderr_target.h"
#include "app/stop_signals.h"
#include "app/tag_table.h"
#include "bus/bus_globals.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/zolt.h"
#include "router/output_router.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

#include <QCoreApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace {

constexpr int kScanIntervalMs = 100;

void StartupFailure(const char* text) {
    std::fprintf(stderr, "tressel-sensor: %s\n", text);
    NoteStartupCheckFailed();
}

// The windows' start-up, with its boxes as lines on stderr; every step runs, as there.
void RunStartup(TagTable& table) {
    if (ZTReadDefaultPort(&PortNum, &PortType) == 0) {
        StartupFailure(kPortNotReadText);
    }
    if (PrintHeader(kProgramTitle) == 0) {
        StartupFailure(kVersionNotReadText);
    }
    if (RunScript(StartupScript, nullptr, kStartupResultSize) == 0) {
        StartupFailure(kNetNotSetUpText);
    }
    GetLocalTag(table);
}

// No windows to hide: superseded tags simply stop being walked.
void NoWindowToHide(int) {}

} // namespace

int RunHeadless(const CommandLine& line, const RunSwitches& switches) {
    char programName[] = "tressel-sensor";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    std::setlocale(LC_NUMERIC, "C");
    InstallStopSignals();

    StderrTarget target;
    ResetOutputRouter();
    OutputTarget* before = SetOutputTarget(&target);
    ProgramReadings readings(line, true);
    ProgramPublisher publisher;
    std::string error;
    // Every change of the publisher's state, one line on stderr, from its own thread.
    const auto statusToStderr = [&publisher](const MqttStatus& status) {
        const std::string text =
            MqttStatusText(status, publisher.Settings().host, publisher.Settings().port);
        std::fprintf(stderr, "tressel-sensor: %s\n", text.c_str());
    };
    if (!publisher.Start(line, &readings, statusToStderr, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        SetOutputTarget(before);
        return kExitBadUsage;
    }
    ProgramWeb web;
    if (!web.Start(line, &readings, &publisher, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        SetOutputTarget(before);
        return kExitBadUsage;
    }

    TagTable table;
    RunStartup(table);
    if (StartupCheckFailed()) {
        SetOutputTarget(before);
        return kExitStartupFailed;
    }

    int passesDone = 0;
    QTimer timer;
    timer.setSingleShot(true);
    // On the virtual clock the interval passes in virtual time, so the timer need not wait.
    timer.setInterval(OsVirtualClockOn() ? 0 : kScanIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Between passes a stop takes effect at once; within one, after its end is written.
        if (StopRequested() && ScanState == Discover) {
            QCoreApplication::quit();
            return;
        }
        if (OsVirtualClockOn()) {
            OsAdvanceClock(kScanIntervalMs);
        }
        if (ScanTick(table, NoWindowToHide) == EndPass) {
            ++passesDone;
            if (StopRequested() || (switches.passLimit > 0 && passesDone >= switches.passLimit)) {
                QCoreApplication::quit();
                return;
            }
        }
        timer.start();
    });
    timer.start();
    QCoreApplication::exec();
    web.Stop();
    publisher.Stop(); // what is queued, then "offline"
    SetOutputTarget(before);
    return 0;
}
