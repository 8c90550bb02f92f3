// Publishing to an MQTT broker, when one is configured (the [mqtt] table of the configuration file
// or --mqtt URL): the publisher joins the program's readings as one more sink, its status goes
// where the mode shows it, and a clean end publishes "offline".
#pragma once

#include "app/program/command_line.h"
#include "app/program/program_output.h"
#include "publish/mqtt_publisher.h"
#include "readings/alarm_rule.h"

#include <memory>
#include <string>
#include <vector>

class ProgramReadings;

class ProgramPublisher : public ProgramOutput {
  public:
    // Reads the settings; false with a one-line error naming a bad one.
    bool ReadSettings(const CommandLine& line, std::string* error) override;
    // Publishing off (no broker configured) is success with nothing started. Its status lines
    // go to the context's.
    bool Start(const OutputContext& context, std::string* error) override;
    // The alarm rules changed while running (after the readings took them): alarm entities
    // follow them.
    void ApplyAlarmRules(const std::vector<AlarmRule>& rules) override;
    void AddGauges(ProgramGauges* gauges) const override;
    // Sends what is queued (briefly), publishes "offline" and disconnects. The passes the
    // history store still holds are written first, so that they are sent too.
    void Stop() override;
    ~ProgramPublisher() override { Stop(); }

  private:
    MqttSettings settings_;
    ProgramReadings* readings_ = nullptr; // the store the publisher reads from
    std::unique_ptr<MqttPublisher> publisher_;
};
