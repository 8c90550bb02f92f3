#include "app/program/program_web.h"

#include "app/program/program_publisher.h"
#include "app/program/program_readings.h"
#include "app/program/scan_health.h"
#include "platform/os/os_utc_time.h"
#include "publish/mqtt_settings.h"

#include <cstdio>

bool ProgramWeb::Start(const CommandLine& line, ProgramReadings* readings,
                       const ProgramPublisher* publisher, std::string* error) {
    if (!settings_ && !ReadSettings(line, error)) {
        return false;
    }
    WebServerSetup setup;
    setup.settings = std::move(*settings_);
    settings_.reset();
    if (!setup.settings.enabled) {
        return true;
    }
    setup.historyPath = readings->HistoryPath();
    setup.version = TRESSEL_VERSION;
    setup.now = [] { return OsUtcMilliseconds(); };
    setup.gauges = [readings, publisher] {
        ProgramGauges gauges;
        gauges.history = readings->HasHistory();
        gauges.historyWriteErrors = readings->HistoryWriteErrors();
        gauges.historyHeldReadings = readings->HistoryReadingsHeld();
        gauges.historyLostReadings = readings->HistoryReadingsLost();
        gauges.mqtt = publisher != nullptr && publisher->Active();
        if (gauges.mqtt) {
            const MqttStatus status = publisher->Status();
            gauges.mqttQueued = status.queued;
            gauges.mqttDropped = status.dropped;
        }
        return gauges;
    };
    if (health_ != nullptr) {
        setup.readiness = [health = health_] { return health->Ready(); };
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
