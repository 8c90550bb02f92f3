/*
 * Publishes the program's readings to an MQTT broker. A start with enabled settings builds the
 * publisher, gives it the keys of sensors with alarm rules, tries to feed it from the history
 * file, and joins it to the readings as a sink only once it has started. publisher_ stays null
 * when publishing is off or the start failed, and the later calls test for that.
 */
#include "app/program/program_publisher.h"

#include "app/program/program_readings.h"
#include "history/history_store.h"
#include "publish/mqtt_status.h"

#include <cstdio>
#include <set>

namespace {

// Several rules for one sensor yield one key: rules on a, b and a give the set {a, b}.
std::set<std::string> AlarmKeys(const std::vector<AlarmRule>& rules) {
    std::set<std::string> keys;
    for (const AlarmRule& rule : rules) {
        keys.insert(rule.sensorKey);
    }
    return keys;
}

} // namespace

bool ProgramPublisher::ReadSettings(const CommandLine& line, std::string* error) {
    return LoadMqttSettings(line.mqtt.value_or(""), &settings_, error);
}

bool ProgramPublisher::Start(const OutputContext& context, std::string* error) {
    const MqttSettings& settings = settings_;
    if (!settings.enabled) {
        return true;
    }
    ProgramReadings* readings = context.readings;
    readings_ = readings; // its held passes are written before a stop drains
    // The captured reference binds to settings_ itself. That member is declared before publisher_
    // and so destroyed after it, which keeps host and port valid for the callback.
    auto onStatus = [status = context.status, &settings](const MqttStatus& now) {
        status("mqtt", MqttStatusText(now, settings.host, settings.port));
    };
    auto publisher = std::make_unique<MqttPublisher>(settings, std::move(onStatus));
    publisher->SetAlarmKeys(AlarmKeys(readings->AlarmRules()));
    // With history, the store keeps what the broker has not acknowledged across stops, crashes
    // and outages; the publisher reads the readings back from it.
    if (HistoryStore* store = readings->History(); store != nullptr) {
        std::string why;
        // Deliveries are noted only once the feed was accepted; if either step fails, the feed is
        // undone below.
        const bool fed = publisher->FeedFromHistory(
                             store->Path(), [store] { return !store->Refused(); }, &why) &&
                         store->NoteDeliveriesFor(PublisherKey(settings));
        if (!fed) {
            publisher->FeedFromHistory("", {}, &why); // back to the queue alone
            std::fprintf(stderr,
                         "tressel-sensor: mqtt: cannot publish from the history file (%s); "
                         "readings wait in memory, at most %zu\n",
                         why.empty() ? store->Path().c_str() : why.c_str(), settings.queueBound);
        }
    }
    if (!publisher->Start(error)) {
        return false;
    }
    publisher_ = std::move(publisher);
    readings->AddSink(publisher_.get());
    return true;
}

void ProgramPublisher::ApplyAlarmRules(const std::vector<AlarmRule>& rules) {
    if (publisher_ != nullptr) {
        publisher_->SetAlarmKeys(AlarmKeys(rules));
    }
}

void ProgramPublisher::AddGauges(ProgramGauges* gauges) const {
    gauges->mqtt = publisher_ != nullptr;
    if (gauges->mqtt) {
        const MqttStatus status = publisher_->Status();
        gauges->mqttQueued = status.queued;
        gauges->mqttDropped = status.dropped;
    }
}

void ProgramPublisher::Stop() {
    if (publisher_ != nullptr) {
        // Clearing readings_ makes a second Stop, such as the destructor's, skip the write and go
        // straight to the publisher.
        if (readings_ != nullptr) {
            readings_->WriteHeldHistory();
            publisher_->StoreWrote();
            readings_ = nullptr;
        }
        publisher_->Stop();
    }
}
