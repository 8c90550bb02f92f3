// Where the program's readings go, set up once at start for either mode: a fan-out to the history
// store (unless --no-history) and, headless, to stdout. Other consumers (the publisher, the
// readings window) join with AddSink. Installs the fan-out as the process's reading sink and
// removes it again when destroyed.
#pragma once

#include "app/command_line.h"
#include "readings/fan_out_sink.h"

#include <memory>

class HistoryStore;
class ReadingLineSink;

class ProgramReadings {
  public:
    // A history file that is refused, or no place for the default one, is said on stderr in one
    // line; scanning goes on without history.
    ProgramReadings(const CommandLine& line, bool linesToStdout);
    ~ProgramReadings();
    ProgramReadings(const ProgramReadings&) = delete;
    ProgramReadings& operator=(const ProgramReadings&) = delete;

    // Not owned; gets every reading after the history and stdout.
    void AddSink(ReadingSink* sink) { fanOut_.Add(sink); }
    bool HasHistory() const { return history_ != nullptr; }

  private:
    FanOutSink fanOut_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<ReadingLineSink> lines_;
};
