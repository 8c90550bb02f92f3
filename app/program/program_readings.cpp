/*
 * Builds the path the readings take: history store, optional lines on stdout, then the sinks added
 * later. The objects are owned here while the flow gets plain pointers to them. Neither a history
 * that cannot be opened nor a bad alarms file stops the construction; each is reported and the
 * program runs without it.
 */
#include "app/program/program_readings.h"

#include "history/history_store.h"
#include "readings/alarms_file.h"
#include "readings/reading_line_sink.h"

#include <cstdio>

ProgramReadings::ProgramReadings(const CommandLine& line, bool linesToStdout,
                                 HistoryOpening opening)
    : keepDays_(line.keepDays.value_or(kDefaultKeepDays)) {
    // No path at all means no history is wanted; an empty path means one is wanted but has no
    // place, which OpenHistory reports.
    if (!line.noHistory) {
        historyPath_ = line.history ? *line.history : DefaultHistoryPath();
    }
    if (opening == HistoryOpening::AtStart) {
        OpenHistory();
    }
    if (linesToStdout) {
        lines_ = std::make_unique<ReadingLineSink>(stdout);
        flow_.Add(lines_.get());
    }
    alarmsPath_ = DefaultAlarmsPath();
    AlarmsFileResult loaded = LoadAlarmsFile(alarmsPath_);
    if (loaded.ok) {
        alarms_.SetRules(std::move(loaded.rules), 0);
    } else {
        alarmsError_ = loaded.error;
        std::fprintf(stderr, "tressel-sensor: %s; no alarms are evaluated\n", loaded.error.c_str());
    }
}

void ProgramReadings::OpenHistory() {
    if (!historyPath_) {
        return;
    }
    const std::string path = std::move(*historyPath_);
    // Reset before the outcome is known, so a failed opening is not tried again by a later call.
    historyPath_.reset();
    std::string error;
    if (path.empty()) {
        error = "no place for the history file (neither XDG_DATA_HOME nor HOME is set)";
    } else {
        history_ = HistoryStore::Open(path, keepDays_, &error);
    }
    // An error text alone does not mean failure: a store can come back together with a message,
    // and is then used.
    if (history_ == nullptr) {
        std::fprintf(stderr, "tressel-sensor: %s; scanning goes on without history\n",
                     error.c_str());
    } else if (!error.empty()) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str()); // waiting for space
    }
    flow_.SetStore(history_.get());
}

std::int64_t ProgramReadings::HistoryWriteErrors() const {
    // Zero also stands for having no store; HasHistory tells the two apart.
    return history_ != nullptr ? history_->WriteErrors() : 0;
}

void ProgramReadings::WriteHeldHistory() {
    if (history_ != nullptr) {
        history_->WriteHeldNow();
    }
}

std::size_t ProgramReadings::HistoryReadingsHeld() const {
    return history_ != nullptr ? history_->ReadingsHeld() : 0;
}

std::int64_t ProgramReadings::HistoryReadingsLost() const {
    return history_ != nullptr ? history_->ReadingsLost() : 0;
}

std::string ProgramReadings::HistoryPath() const {
    return history_ != nullptr ? history_->Path() : std::string();
}

void ProgramReadings::ApplyAlarmRules(const std::vector<AlarmRule>& rules, std::int64_t timeMs) {
    // The new rules replace whatever the file gave, so its load error no longer applies.
    alarmsError_.clear();
    flow_.ApplyAlarmRules(rules, timeMs);
}

// Defined here because the header only forward-declares the store and the line sink, and
// unique_ptr needs the complete types to delete them.
ProgramReadings::~ProgramReadings() = default;
