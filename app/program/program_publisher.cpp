/*
 * Turns the broker settings into a running publisher and adds it to the readings as a sink. The
 * alarm rules must already be loaded when Start runs, because their sensor keys are handed over
 * before the publisher starts.
 */
#include "app/program/program_publisher.h"

#include "app/program/program_readings.h"

#include <set>

bool ProgramPublisher::Start(const CommandLine& line, ProgramReadings* readings,
                             MqttPublisher::StatusCallback onStatus, std::string* error) {
    MqttSettings settings;
    if (!LoadMqttSettings(line.mqtt.value_or(""), &settings, error)) {
        return false;
    }
    if (!settings.enabled) {
        return true;
    }
    settings_ = settings; // before the publisher's thread may report with them
    auto publisher = std::make_unique<MqttPublisher>(settings, std::move(onStatus));
    std::set<std::string> alarmKeys;
    for (const AlarmRule& rule : readings->AlarmRules()) {
        alarmKeys.insert(rule.sensorKey);
    }
    publisher->SetAlarmKeys(std::move(alarmKeys));
    if (!publisher->Start(error)) {
        return false;
    }
    // Kept and joined only after a successful start, so the readings never hold a pointer to a
    // publisher that failed.
    publisher_ = std::move(publisher);
    readings->AddSink(publisher_.get());
    return true;
}

void ProgramPublisher::Stop() {
    if (publisher_ != nullptr) {
        publisher_->Stop();
    }
}
