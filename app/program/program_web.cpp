/*
 * Serves the web view as one more sink of the readings. Settings come from an earlier ReadSettings
 * or, failing that, are read by Start, which uses them up.
 */
#include "app/program/program_web.h"

#include "app/program/program_readings.h"
#include "app/program/scan_health.h"
#include "platform/os/os_utc_time.h"
#include "publish/mqtt_settings.h"

#include <cstdio>

bool ProgramWeb::Start(const OutputContext& context, std::string* error) {
    if (!settings_ && !ReadSettings(context.line, error)) {
        return false;
    }
    ProgramReadings* readings = context.readings;
    WebServerSetup setup;
    setup.settings = std::move(*settings_);
    // Moving out of an optional leaves it engaged, so without the reset a second Start would take
    // the emptied settings instead of reading them again.
    settings_.reset();
    if (!setup.settings.enabled) {
        return true;
    }
    // The path is taken once and is empty while no store is open, so the history has to be opened
    // before this.
    setup.historyPath = readings->HistoryPath();
    setup.version = TRESSEL_VERSION;
    setup.now = [] { return OsUtcMilliseconds(); };
    setup.gauges = context.gauges;
    if (context.health != nullptr) {
        setup.readiness = [health = context.health] { return health->Ready(); };
    }
    auto server = std::make_unique<WebServer>(std::move(setup));
    if (!server->Start(error)) {
        return false;
    }
    server_ = std::move(server);
    readings->AddSink(&server_->Sink());
    std::fprintf(stderr, "tressel-sensor: web view at %s\n", server_->Url().c_str());
    return true;
}

bool ProgramWeb::ReadSettings(const CommandLine& line, std::string* error) {
    HttpSettings settings;
    if (!LoadHttpSettings(DefaultConfigPath(), line.http.value_or(""), &settings, error)) {
        return false;
    }
    settings_ = std::move(settings);
    return true;
}

void ProgramWeb::Stop() {
    if (server_ != nullptr) {
        server_->Stop();
    }
}
