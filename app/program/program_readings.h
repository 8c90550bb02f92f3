// Where the program's readings go, set up once at start for either mode: the reading flow with the
// alarms of alarms.toml, the history store (unless --no-history) first and, headless, stdout after
// it. Other consumers (the publisher, the readings window) join with AddSink. The scan driver is
// handed Sink().
#pragma once

#include "app/program/command_line.h"
#include "readings/alarm_evaluator.h"
#include "readings/reading_flow.h"

#include <memory>
#include <optional>
#include <string>

class HistoryStore;
class ReadingLineSink;

class ProgramReadings {
  public:
    // When the history store is opened: at construction, or when OpenHistory is called (the
    // windowed program shows its first window before it touches a store of months of readings).
    enum class HistoryOpening { AtStart, WhenAsked };

    ProgramReadings(const CommandLine& line, bool linesToStdout,
                    HistoryOpening opening = HistoryOpening::AtStart);
    ~ProgramReadings();
    ProgramReadings(const ProgramReadings&) = delete;
    ProgramReadings& operator=(const ProgramReadings&) = delete;

    // Opens the history store unless --no-history, once; later calls do nothing. A history file
    // that is refused, or no place for the default one, is said on stderr in one line; scanning
    // goes on without history. Before the first pass ends: a pass's readings reach the store only
    // when it is open.
    void OpenHistory();
    // What the scan hands each pass's readings to.
    ReadingSink& Sink() { return flow_; }
    // Not owned; gets every pass after the history and stdout.
    void AddSink(ReadingSink* sink) { flow_.Add(sink); }
    bool HasHistory() const { return history_ != nullptr; }
    HistoryStore* History() const { return history_.get(); }
    // The history file in use; empty without history.
    std::string HistoryPath() const;
    // Passes the history store could not write; thread-safe.
    std::int64_t HistoryWriteErrors() const;
    // Writes what the history store holds (a clean stop, before the publisher drains).
    void WriteHeldHistory();
    // Readings the history store holds, and those it gave up; thread-safe.
    std::size_t HistoryReadingsHeld() const;
    std::int64_t HistoryReadingsLost() const;

    // The alarm rules of alarms.toml, loaded at start (a file with an error is said on stderr and
    // in AlarmsError, and no alarms are evaluated), and replaced when the settings are saved.
    const std::vector<AlarmRule>& AlarmRules() const { return alarms_.Rules(); }
    const std::string& AlarmsPath() const { return alarmsPath_; }
    const std::string& AlarmsError() const { return alarmsError_; }
    void ApplyAlarmRules(const std::vector<AlarmRule>& rules, std::int64_t timeMs);
    // The scan has stopped: the alarms raised now are cleared with the reason "monitor stopped"
    // (docs/alarms.md). Before the web view and the publisher stop, so they send the events.
    void MonitorStopped(std::int64_t timeMs) { flow_.MonitorStopped(timeMs); }

  private:
    AlarmEvaluator alarms_;
    ReadingFlow flow_{alarms_};
    std::string alarmsPath_;
    std::string alarmsError_;
    std::optional<std::string> historyPath_; // to open; none once opened or with --no-history
    int keepDays_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<ReadingLineSink> lines_;
};
