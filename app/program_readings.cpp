/*
 * Builds the chain of sinks that readings pass through, history before stdout, and installs it
 * last, once both are in place.
 */
#include "app/program_readings.h"

#include "history/history_store.h"
#include "readings/reading_line_sink.h"

#include <cstdio>

ProgramReadings::ProgramReadings(const CommandLine& line, bool linesToStdout) {
    if (!line.noHistory) {
        const std::string path = line.history ? *line.history : DefaultHistoryPath();
        std::string error;
        if (path.empty()) {
            error = "no place for the history file (neither XDG_DATA_HOME nor HOME is set)";
        } else {
            history_ = HistoryStore::Open(path, line.keepDays.value_or(kDefaultKeepDays), &error);
        }
        // Null after an empty path as well as after a refused open; `error` holds the reason in
        // either case.
        if (history_ == nullptr) {
            std::fprintf(stderr, "tressel-sensor: %s; scanning goes on without history\n",
                         error.c_str());
        }
    }
    if (history_ != nullptr) {
        fanOut_.Add(history_.get());
    }
    if (linesToStdout) {
        lines_ = std::make_unique<ReadingLineSink>(stdout);
        fanOut_.Add(lines_.get());
    }
    SetReadingSink(&fanOut_);
}

ProgramReadings::~ProgramReadings() {
    // Another sink may have been installed since; only this object's own is taken out, before the
    // fan-out is destroyed.
    if (CurrentReadingSink() == &fanOut_) {
        SetReadingSink(nullptr);
    }
}
