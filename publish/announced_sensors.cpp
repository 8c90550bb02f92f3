#include "publish/announced_sensors.h"

#include "publish/discovery.h"

#include <algorithm>

namespace {

// The cluster part of a key (readings/sensor_key.h): what one tag's sensors share.
std::string ClusterPart(const std::string& key) {
    return key.substr(0, key.find('-'));
}

MqttMessage Clearing(const std::string& topic) {
    return {topic, "", true};
}

} // namespace

std::vector<MqttMessage> AnnouncedSensors::SetAlarmKeys(std::set<std::string> keys) {
    std::vector<MqttMessage> out;
    alarmKeys_ = std::move(keys);
    if (!settings_.discovery) {
        return out;
    }
    for (auto& [key, announced] : announced_) {
        const std::string topic = AlarmConfigTopic(settings_, key);
        const bool had = announced.topics.count(topic) != 0;
        const bool wanted = alarmKeys_.count(key) != 0;
        if (wanted && !had) {
            out.push_back(AlarmDiscoveryMessage(settings_, announced.reading, announced.naming));
            out.push_back(AlarmStateMessage(settings_, key, alarmFlags_[key]));
            announced.topics.insert(topic);
        } else if (had && !wanted) {
            out.push_back(Clearing(topic));
            out.push_back(Clearing(AlarmStateTopic(settings_, key)));
            announced.topics.erase(topic);
        }
    }
    JudgeBrokerConfigs(&out);
    return out;
}

std::vector<MqttMessage> AnnouncedSensors::Accept(const Reading& reading) {
    std::vector<MqttMessage> out;
    if (passStartMs_ < 0) {
        passStartMs_ = reading.timeMs;
    }
    if (!reading.formerKey.empty() && !reading.values.empty() &&
        formerCleared_.insert(reading.sensorKey).second) {
        for (const MqttMessage& clearing : FormerKeyClearings(settings_, reading)) {
            if (formerTopics_.insert(clearing.topic).second) {
                newWatches_.push_back(clearing.topic);
            }
        }
    }
    passSensors_[ClusterPart(reading.sensorKey)].insert(reading.sensorKey);
    if (!reading.rom.empty()) {
        seen_[reading.sensorKey] = {reading.rom, reading.description};
    }
    // A sensor that has not answered is announced too (its entities unavailable, with the
    // reason), and again at its first good reading, which brings a unit the tag names.
    const bool good = reading.status == ReadingStatus::Ok && !reading.values.empty();
    const auto announced = announced_.find(reading.sensorKey);
    const bool wanted = announced == announced_.end() || (good && !announced->second.good);
    if (settings_.discovery && wanted && toAnnounceKeys_.insert(reading.sensorKey).second) {
        toAnnounce_.push_back(reading);
    }
    return out;
}

std::vector<std::string> AnnouncedSensors::TakeWatches() {
    std::vector<std::string> watches;
    watches.swap(newWatches_);
    return watches;
}

std::vector<MqttMessage> AnnouncedSensors::PassEnded(std::int64_t timeMs) {
    std::vector<MqttMessage> out;
    out.swap(formerHeld_);
    // A pass's length sets how long Home Assistant waits for a value before it counts it as
    // gone, so the configs of the sensors first seen wait for the pass to end; their states are
    // retained, so Home Assistant finds them when it subscribes.
    if (passStartMs_ >= 0 && timeMs > passStartMs_) {
        longestPassMs_ = std::max(longestPassMs_, timeMs - passStartMs_);
    }
    passStartMs_ = timeMs;
    // A pass walks every sensor of each tag it walks, failed or not: what a walked cluster did
    // not report, its tag no longer has.
    for (auto& [cluster, keys] : passSensors_) {
        clusterSensors_[cluster] = std::move(keys);
    }
    passSensors_.clear();
    std::vector<std::string> gone;
    for (const auto& [key, announced] : announced_) {
        if (Gone(key)) {
            gone.push_back(key);
        }
    }
    for (const std::string& key : gone) {
        ClearSensor(key, &out);
    }
    for (auto it = seen_.begin(); it != seen_.end();) {
        it = Gone(it->first) ? seen_.erase(it) : std::next(it);
    }
    std::map<std::string, const std::string*> firstDescription;
    namings_.clear();
    for (const auto& [key, sensor] : seen_) {
        const auto [first, added] = firstDescription.emplace(sensor.rom, &sensor.description);
        DeviceNaming& naming = namings_[sensor.rom];
        if (!added && *first->second != sensor.description) {
            naming = DeviceNaming::Shared;
        }
    }
    // A device that gained or lost a differently described sensor is named anew.
    std::vector<Reading> renamed;
    for (const auto& [key, announced] : announced_) {
        if (!announced.reading.rom.empty() && NamingOf(announced.reading.rom) != announced.naming &&
            toAnnounceKeys_.count(key) == 0) {
            renamed.push_back(announced.reading);
        }
    }
    for (const Reading& reading : renamed) {
        Announce(reading, &out);
    }
    if (!toAnnounce_.empty() && !monitorAnnounced_) {
        // First, so the bus devices' via_device names a device Home Assistant knows.
        out.push_back(MonitorDiscoveryMessage(settings_));
        monitorAnnounced_ = true;
    }
    for (const Reading& reading : toAnnounce_) {
        Announce(reading, &out);
    }
    toAnnounce_.clear();
    toAnnounceKeys_.clear();
    JudgeBrokerConfigs(&out);
    return out;
}

MqttMessage AnnouncedSensors::AlarmChanged(const AlarmEvent& event) {
    AlarmFlags& flags = alarmFlags_[event.sensorKey];
    (event.condition == AlarmCondition::Low    ? flags.low
     : event.condition == AlarmCondition::High ? flags.high
                                               : flags.stale) = event.raised;
    return AlarmStateMessage(settings_, event.sensorKey, flags);
}

void AnnouncedSensors::BrokerHolds(const std::string& topic, const std::string& payload) {
    if (formerTopics_.erase(topic) != 0) {
        formerHeld_.push_back(Clearing(topic));
        return;
    }
    AnnouncedConfig config;
    if (!settings_.discovery || !ParseOwnConfig(settings_, topic, payload, &config)) {
        return;
    }
    (config.alarm ? brokerAlarms_ : brokerConfigs_)[topic] = config.sensorKey;
}

void AnnouncedSensors::Announce(const Reading& reading, std::vector<MqttMessage>* out) {
    Announced& announced = announced_[reading.sensorKey];
    announced.reading = reading;
    announced.topics.clear();
    announced.naming = reading.rom.empty() ? DeviceNaming::Own : NamingOf(reading.rom);
    announced.good = reading.status == ReadingStatus::Ok && !reading.values.empty();
    for (MqttMessage& message : DiscoveryMessages(
             settings_, reading, ExpireAfterSeconds(longestPassMs_), announced.naming)) {
        announced.topics.insert(message.topic);
        out->push_back(std::move(message));
    }
    if (alarmKeys_.count(reading.sensorKey) != 0) {
        MqttMessage config = AlarmDiscoveryMessage(settings_, reading, announced.naming);
        announced.topics.insert(config.topic);
        out->push_back(std::move(config));
        out->push_back(
            AlarmStateMessage(settings_, reading.sensorKey, alarmFlags_[reading.sensorKey]));
    }
    // What the broker held on these topics is replaced, no longer to be judged.
    for (const std::string& topic : announced.topics) {
        brokerConfigs_.erase(topic);
        brokerAlarms_.erase(topic);
    }
}

void AnnouncedSensors::ClearSensor(const std::string& key, std::vector<MqttMessage>* out) {
    std::set<std::string> topics;
    if (const auto it = announced_.find(key); it != announced_.end()) {
        topics = it->second.topics;
        announced_.erase(it);
    }
    for (auto* held : {&brokerConfigs_, &brokerAlarms_}) {
        for (auto it = held->begin(); it != held->end();) {
            if (it->second == key) {
                topics.insert(it->first);
                it = held->erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::string& topic : topics) {
        out->push_back(Clearing(topic));
    }
    out->push_back(Clearing(StateTopic(settings_, key)));
    out->push_back(Clearing(AlarmStateTopic(settings_, key)));
}

DeviceNaming AnnouncedSensors::NamingOf(const std::string& rom) const {
    const auto found = namings_.find(rom);
    return found != namings_.end() ? found->second : DeviceNaming::Own;
}

bool AnnouncedSensors::Gone(const std::string& key) const {
    const auto cluster = clusterSensors_.find(ClusterPart(key));
    return cluster != clusterSensors_.end() && cluster->second.count(key) == 0;
}

void AnnouncedSensors::JudgeBrokerConfigs(std::vector<MqttMessage>* out) {
    std::set<std::string> gone;
    for (const auto* held : {&brokerConfigs_, &brokerAlarms_}) {
        for (const auto& [topic, key] : *held) {
            if (Gone(key)) {
                gone.insert(key);
            }
        }
    }
    for (const std::string& key : gone) {
        ClearSensor(key, out);
    }
    // A sensor still there keeps what it announces now; a config it no longer has (a value or
    // a component of an earlier tag) goes.
    for (auto it = brokerConfigs_.begin(); it != brokerConfigs_.end();) {
        const auto announced = announced_.find(it->second);
        if (announced != announced_.end() && announced->second.topics.count(it->first) == 0) {
            out->push_back(Clearing(it->first));
            it = brokerConfigs_.erase(it);
        } else {
            ++it;
        }
    }
    // An alarm entity whose rule is gone goes with its state.
    for (auto it = brokerAlarms_.begin(); it != brokerAlarms_.end();) {
        if (alarmKeys_.count(it->second) == 0) {
            out->push_back(Clearing(it->first));
            out->push_back(Clearing(AlarmStateTopic(settings_, it->second)));
            it = brokerAlarms_.erase(it);
        } else {
            ++it;
        }
    }
}
