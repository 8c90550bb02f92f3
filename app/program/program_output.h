// One face for every output of the program (the MQTT publisher, the web view, the pushers to
// time-series stores): its settings table, start, pass ended, stop, its gauges for /metrics and
// its status line. Both program modes run the outputs of program_outputs.cpp through it, so an
// output is its folder and one row there.
#pragma once

#include "app/program/command_line.h"
#include "readings/alarm_rule.h"
#include "settings/settings_table.h"
#include "web/program_gauges.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProgramReadings;
class ScanHealth;

// An output's status line (its whole text), from any thread: the mode shows it where it shows
// statuses (stderr headless, the status bar windowed).
using OutputStatusLine = std::function<void(const char* output, const std::string& line)>;

// What an output is started with; everything outlives the output.
struct OutputContext {
    const CommandLine& line;
    ProgramReadings* readings = nullptr;
    OutputStatusLine status;
    const ScanHealth* health = nullptr; // what /readyz reads; may be null
    ProgramGaugesSource gauges;         // every output's gauges, for one that shows them
};

class ProgramOutput {
  public:
    virtual ~ProgramOutput() = default;
    // Reads the output's settings (its table, its switch); false with a one-line refusal. Called
    // once, before anything is shown; Start uses what it read.
    virtual bool ReadSettings(const CommandLine& line, std::string* error) = 0;
    // Starts it when configured (off is success with nothing started): it joins the readings
    // as one more sink. False with a one-line error.
    virtual bool Start(const OutputContext& context, std::string* error) = 0;
    // A pass of the scan ended (on the scan's thread): nothing slow here.
    virtual void PassEnded() {}
    // The alarm rules changed while running.
    virtual void ApplyAlarmRules(const std::vector<AlarmRule>&) {}
    // Its figures for /metrics; from the web server's threads, so thread-safe.
    virtual void AddGauges(ProgramGauges*) const {}
    // Sends what it briefly can and ends; twice is harmless.
    virtual void Stop() = 0;
};

// One row of the table of outputs.
struct OutputRow {
    const char* name;                     // its status lines and its delivery mark's prefix
    SettingsFileTable (*settingsTable)(); // its table of tressel.toml, for --check-config
    std::unique_ptr<ProgramOutput> (*make)();
    // Windowed, started once the store is open and the main window shown (it reads the store
    // on its own connection); headless, every output starts before the scan.
    bool afterHistory = false;
};
