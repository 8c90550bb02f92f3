// What this monitor keeps retained on the broker for its sensors, kept in line with the sensors
// its tags have and with the alarm rules: discovery configs are announced at the end of the pass
// of a sensor's first good reading, and cleared (an empty retained message on the config, the
// state and the alarm-state topic) once a pass has walked the sensor's cluster without it, so
// Home Assistant drops the entity. An alarm entity comes and goes with its sensor's rule.
//
// Configs an earlier run left on the broker (found by subscribing to this monitor's own config
// topics at connect) are judged the same way, so a tag edited while the program was not running
// loses its entities too. Only a cluster the program has walked is judged: a tag that is not
// seen at all (a device away) keeps its entities, which go unavailable by `expire_after`.
//
// Used by the publisher from the thread that calls Accept; it only makes messages.
#pragma once

#include "publish/discovery.h"
#include "publish/mqtt_message.h"
#include "publish/mqtt_settings.h"
#include "publish/payloads.h"
#include "readings/reading.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class AnnouncedSensors {
  public:
    explicit AnnouncedSensors(MqttSettings settings) : settings_(std::move(settings)) {}

    // The sensor keys that have an alarm rule, at start and whenever the rules change: alarm
    // entities of announced sensors are announced for new keys and cleared for keys gone.
    std::vector<MqttMessage> SetAlarmKeys(std::set<std::string> keys);

    // What a reading adds before its state. Its former key's topics (FormerKeyClearings) are
    // watched from then on: TakeWatches gives them to subscribe to, and each the broker holds a
    // retained message on is cleared at the next pass end; a topic that never held anything is
    // left alone.
    std::vector<MqttMessage> Accept(const Reading& reading);
    // The topics to watch that Accept added since the last call.
    std::vector<std::string> TakeWatches();
    // The pass's end: configs of sensors seen good for the first time, clearings of sensors
    // the pass's clusters no longer have.
    std::vector<MqttMessage> PassEnded(std::int64_t timeMs);
    // The sensor's alarm state after `event`.
    MqttMessage AlarmChanged(const AlarmEvent& event);

    // A retained message the broker holds: on a watched former-key topic, cleared at the next
    // pass end; on one of OwnConfigFilter's topics, judged then. Anything else is ignored, and so
    // is a config ParseOwnConfig does not own.
    void BrokerHolds(const std::string& topic, const std::string& payload);

  private:
    struct Announced {
        Reading reading;              // what its configs were made from
        std::set<std::string> topics; // its config topics, the alarm entity's among them
        DeviceNaming naming = DeviceNaming::Own;
        bool good = false; // made from a good reading; else announced again at the first
    };
    struct SeenSensor {
        std::string rom;
        std::string description;
    };

    void Announce(const Reading& reading, std::vector<MqttMessage>* out);
    void ClearSensor(const std::string& key, std::vector<MqttMessage>* out);
    bool Gone(const std::string& key) const;
    // Shared when the sensors seen on `rom` are described differently (as of the last pass end).
    DeviceNaming NamingOf(const std::string& rom) const;
    void JudgeBrokerConfigs(std::vector<MqttMessage>* out);

    const MqttSettings settings_;
    std::set<std::string> formerCleared_;
    std::set<std::string> formerTopics_;  // watched, not yet seen held
    std::vector<std::string> newWatches_; // for TakeWatches
    std::vector<MqttMessage> formerHeld_; // clearings for the next pass end
    std::vector<Reading> toAnnounce_;
    std::set<std::string> toAnnounceKeys_;
    std::map<std::string, Announced> announced_;
    std::map<std::string, SeenSensor> seen_;      // every sensor of the walked tags, by key
    std::map<std::string, DeviceNaming> namings_; // by ROM, as of the last pass end
    // Cluster part of the key -> the keys of its sensors: in this pass, and in the last pass
    // that walked the cluster.
    std::map<std::string, std::set<std::string>> passSensors_;
    std::map<std::string, std::set<std::string>> clusterSensors_;
    std::map<std::string, std::string> brokerConfigs_; // topic -> sensor key, not alarms
    std::map<std::string, std::string> brokerAlarms_;  // topic -> sensor key
    bool monitorAnnounced_ = false;
    std::int64_t passStartMs_ = -1;
    std::int64_t longestPassMs_ = 0;
    std::set<std::string> alarmKeys_;
    std::map<std::string, AlarmFlags> alarmFlags_;
};
