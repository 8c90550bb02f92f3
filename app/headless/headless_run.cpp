#include "app/headless/headless_run.h"

#include "app/program/application_arguments.h"
#include "app/program/history_write_watch.h"
#include "app/program/program_outputs.h"
#include "app/program/program_readings.h"
#include "app/program/scan_driver.h"
#include "app/program/scan_health.h"
#include "app/program/service_notify.h"
#include "app/program/startup_checks.h"
#include "app/program/startup_outcome.h"
#include "app/program/stderr_target.h"
#include "app/program/stop_signals.h"
#include "app/program/tag_table.h"
#include "core/rate_limited_log.h"
#include "platform/os/os_utc_time.h"
#include "router/output_router.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

// The outputs of the run go to stderr, and back to where they went before at its end.
class StderrOutputs {
  public:
    StderrOutputs() {
        ResetOutputRouter();
        before_ = SetOutputTarget(&target_);
    }
    ~StderrOutputs() { SetOutputTarget(before_); }
    StderrOutputs(const StderrOutputs&) = delete;
    StderrOutputs& operator=(const StderrOutputs&) = delete;

  private:
    StderrTarget target_;
    OutputTarget* before_ = nullptr;
};

} // namespace

int RunHeadless(const ProgramStart& start) {
    PrepareProgramCore(start.switches);
    ApplicationArguments arguments;
    QCoreApplication application(arguments.argc, arguments.argv);
    KeepNumbersInCLocale();
    InstallStopSignals();

    StderrOutputs stderrOutputs;
    ProgramReadings readings(start.line, true);
    // Every change of an output's state, one line on stderr, from its own thread; a state that
    // keeps coming back (a broker that drops each connection) a line a minute with a count. Made
    // before the outputs, which report into it to their end.
    ConditionLog statusLog([](const std::string& line) {
        std::fprintf(stderr, "tressel-sensor: %s\n", line.c_str());
    });
    ScanHealth health; // what /readyz reads: made before the outputs, so that it goes after them
    ProgramOutputs outputs;
    std::string error;
    const OutputStatusLine statusToStderr = [&statusLog](const char* output,
                                                         const std::string& text) {
        statusLog.Say(std::string(output) + " " + text, text);
    };
    if (!outputs.ReadSettings(start.line, &error) ||
        !outputs.Start(false, start.line, &readings, statusToStderr, &health, &error) ||
        !outputs.Start(true, start.line, &readings, statusToStderr, &health, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        return kExitBadUsage;
    }

    TagTable table;
    // The windows' start-up, with its boxes as lines on stderr.
    const StartupReport report{
        [](const char* text) { std::fprintf(stderr, "tressel-sensor: %s\n", text); }, {}};
    if (!RunStartupChecks(table, report)) {
        return kExitStartupFailed;
    }
    NotifyServiceReady();

    // No windows to hide: superseded tags simply stop being walked.
    ScanDriver driver(
        table, [](int) {}, StopRequested, ScanDriver::StopRule::AfterPass);
    driver.SetReadingSink(&readings.Sink());
    driver.SetPassLimit(start.switches.passLimit);
    HistoryWriteWatch historyWrites(readings, !start.line.noHistory);
    driver.SetPassEnded([&](int) {
        health.PassEnded(historyWrites.AfterPass());
        NotifyPassEnded(health.Last(), OsUtcMilliseconds());
        outputs.PassEnded();
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(ScanDriver::IntervalMs());
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!driver.Elapsed()) {
            QCoreApplication::quit();
            return;
        }
        timer.start(ScanDriver::IntervalMs());
    });
    timer.start();
    QCoreApplication::exec();
    NotifyServiceStopping();
    readings.MonitorStopped(OsUtcMilliseconds());
    outputs.Stop(); // the web view, then what the publisher has queued and "offline"
    statusLog.Flush();
    return 0;
}
