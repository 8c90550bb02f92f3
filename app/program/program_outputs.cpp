/*
 * Holds the table of outputs and drives one set of them from settings to stop. The constructor
 * makes one object per row, and Start adds each one that starts to started_. Pass ends, alarm
 * rules and Stop go to started_ alone, while gauges come from all of outputs_. ReadSettings has to
 * run before Start, which uses what it read.
 */
#include "app/program/program_outputs.h"

#include "app/program/program_publisher.h"
#include "app/program/program_push.h"
#include "app/program/program_readings.h"
#include "app/program/program_web.h"
#include "publish/mqtt_settings.h"
#include "push/line_protocol.h"
#include "push/remote_write_payload.h"
#include "web/http_settings.h"

namespace {

template <typename Output> std::unique_ptr<ProgramOutput> Make() {
    return std::make_unique<Output>();
}

// The settings table and the format function are template arguments, so each instantiation is a
// plain function without arguments, as the `make` pointer of a row requires.
template <auto& kTable, const PushFormat& (*kFormat)()> std::unique_ptr<ProgramOutput> MakePush() {
    return std::make_unique<ProgramPush>(kTable, kFormat());
}

} // namespace

std::span<const OutputRow> OutputTable() {
    // Made at first use, once every module's settings table exists. The MQTT publisher comes
    // first: the web view's gauges read it.
    static const OutputRow rows[] = {
        {.name = "mqtt",
         .settingsTable = FileTableOf<kMqttSettingsTable>,
         .make = Make<ProgramPublisher>},
        {.name = "http",
         .settingsTable = FileTableOf<kHttpSettingsTable>,
         .make = Make<ProgramWeb>,
         .afterHistory = true},
        {.name = "remote_write",
         .settingsTable = FileTableOf<kRemoteWriteSettingsTable>,
         .make = MakePush<kRemoteWriteSettingsTable, RemoteWriteFormat>,
         .afterHistory = true},
        {.name = "influx",
         .settingsTable = FileTableOf<kInfluxSettingsTable>,
         .make = MakePush<kInfluxSettingsTable, InfluxFormat>,
         .afterHistory = true},
    };
    return rows;
}

ProgramOutputs::ProgramOutputs() {
    for (const OutputRow& row : OutputTable()) {
        outputs_.push_back(row.make());
    }
}

bool ProgramOutputs::ReadSettings(const CommandLine& line, std::string* error) {
    for (auto& output : outputs_) {
        if (!output->ReadSettings(line, error)) {
            return false;
        }
    }
    return true;
}

bool ProgramOutputs::Start(bool afterHistory, const CommandLine& line, ProgramReadings* readings,
                           const OutputStatusLine& status, const ScanHealth* health,
                           std::string* error) {
    // The gauges callback keeps `this` and the `readings` pointer beyond this call, so both must
    // outlive every output that may call it, and `readings` must not be null by then.
    const OutputContext context{
        .line = line,
        .readings = readings,
        .status = status,
        .health = health,
        .gauges = [this, readings] { return Gauges(*readings); },
    };
    const std::span<const OutputRow> rows = OutputTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Index i pairs a row with its object. A call with false starts mqtt; one with true starts
        // http, remote_write and influx, in that order.
        if (rows[i].afterHistory != afterHistory) {
            continue;
        }
        if (!outputs_[i]->Start(context, error)) {
            // Outputs that started earlier stay in started_, so Stop or the destructor still ends
            // them.
            return false;
        }
        started_.push_back(outputs_[i].get());
    }
    return true;
}

void ProgramOutputs::PassEnded() {
    for (ProgramOutput* output : started_) {
        output->PassEnded();
    }
}

void ProgramOutputs::ApplyAlarmRules(const std::vector<AlarmRule>& rules) {
    for (ProgramOutput* output : started_) {
        output->ApplyAlarmRules(rules);
    }
}

ProgramGauges ProgramOutputs::Gauges(const ProgramReadings& readings) const {
    ProgramGauges gauges;
    gauges.history = readings.HasHistory();
    gauges.historyWriteErrors = readings.HistoryWriteErrors();
    gauges.historyHeldReadings = readings.HistoryReadingsHeld();
    gauges.historyLostReadings = readings.HistoryReadingsLost();
    // Outputs that were never started are asked too, so AddGauges has to work on an object that
    // only exists.
    for (const auto& output : outputs_) {
        output->AddGauges(&gauges);
    }
    return gauges;
}

void ProgramOutputs::Stop() {
    for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
        (*it)->Stop();
    }
    // The destructor calls Stop again; with the list empty that second call does nothing.
    started_.clear();
}
