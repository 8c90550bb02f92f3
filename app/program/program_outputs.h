// The table of outputs and the run of them that both program modes share: read every output's
// settings, start them (in two steps for the windowed mode), hand them pass ends and alarm
// rules, gather their gauges, stop them in the reverse order.
#pragma once

#include "app/program/program_output.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

std::span<const OutputRow> OutputTable();

class ProgramOutputs {
  public:
    ProgramOutputs();
    ~ProgramOutputs() { Stop(); }
    ProgramOutputs(const ProgramOutputs&) = delete;
    ProgramOutputs& operator=(const ProgramOutputs&) = delete;

    // Every output's settings; false with the first one-line refusal.
    bool ReadSettings(const CommandLine& line, std::string* error);
    // Starts the outputs of one step (afterHistory false, then true); false with a one-line
    // error naming what failed. Their gauges (for /metrics) are gathered from `readings` and
    // every output.
    bool Start(bool afterHistory, const CommandLine& line, ProgramReadings* readings,
               const OutputStatusLine& status, const ScanHealth* health, std::string* error);
    void PassEnded();
    void ApplyAlarmRules(const std::vector<AlarmRule>& rules);
    // The store's and every output's gauges; thread-safe as each output's are.
    ProgramGauges Gauges(const ProgramReadings& readings) const;
    // The reverse of the start order.
    void Stop();

  private:
    std::vector<std::unique_ptr<ProgramOutput>> outputs_; // one per row, in the table's order
    std::vector<ProgramOutput*> started_;
};
