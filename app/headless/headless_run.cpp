#include "app/headless/headless_run.h"

#include "app/program/application_arguments.h"
#include "app/program/history_write_watch.h"
#include "app/program/program_publisher.h"
#include "app/program/program_readings.h"
#include "app/program/program_web.h"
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

    StderrOutputs outputs;
    ProgramReadings readings(start.line, true);
    // Every change of the publisher's state, one line on stderr, from its own thread; a state
    // that keeps coming back (a broker that drops each connection) a line a minute with a count.
    // The stop is always said. Made before the publisher, which reports into it to its end.
    ConditionLog statusLog([](const std::string& line) {
        std::fprintf(stderr, "tressel-sensor: %s\n", line.c_str());
    });
    ProgramPublisher publisher;
    std::string error;
    const auto statusToStderr = [&publisher, &statusLog](const MqttStatus& status) {
        const std::string text =
            MqttStatusText(status, publisher.Settings().host, publisher.Settings().port);
        if (status.state == MqttStatus::State::Stopped) {
            statusLog.Flush();
            std::fprintf(stderr, "tressel-sensor: %s\n", text.c_str());
        } else {
            statusLog.Say(text, text);
        }
    };
    if (!publisher.Start(start.line, &readings, statusToStderr, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        return kExitBadUsage;
    }
    ScanHealth health; // what /readyz reads: made before the web view, so that it goes after it
    ProgramWeb web;
    web.SetScanHealth(&health);
    if (!web.Start(start.line, &readings, &publisher, &error)) {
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
    web.Stop();
    publisher.Stop(); // what is queued, then "offline"
    return 0;
}
