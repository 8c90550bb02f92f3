// The history store: every reading kept in an SQLite file, one transaction per pass, in WAL mode
// so a reader (the history tool) never waits for the scan and a killed process loses at most the
// pass it was in. Readings older than the kept days are deleted a small batch per pass.
//
// A file that is not ours, is newer than the program or is damaged is refused (Open says why in
// one line) and left exactly as it was.
#pragma once

#include "history/sensor_key_migration.h"
#include "history/sqlite_handle.h"
#include "history/wal_checkpointer.h"
#include "readings/reading_sink.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kDefaultKeepDays = 90;
// Readings deleted by retention at most per pass: a pause of well under a millisecond.
inline constexpr int kRetentionBatch = 200;

class HistoryStore : public ReadingSink {
  public:
    // Called with a one-line text when a pass cannot be written (the pass is lost, the store
    // goes on with the next). By default the line goes to stderr.
    using ErrorReport = std::function<void(const std::string&)>;

    // Opens or creates `path` (its folder is created when missing). Null when refused, with
    // `error` the one-line reason naming the file.
    // The log is checkpointed on a thread of the store's own once it holds `checkpointPages`.
    static std::unique_ptr<HistoryStore> Open(const std::string& path, int keepDays,
                                              std::string* error,
                                              int checkpointPages = kCheckpointPages);
    ~HistoryStore() override;

    void Accept(const Reading& reading) override;
    // Writes the pass's readings, its alarm events and a retention batch in one transaction.
    void PassEnded(std::int64_t timeMs) override;
    void AlarmChanged(const AlarmEvent& event) override;

    void SetErrorReport(ErrorReport report) { errorReport_ = std::move(report); }
    const std::string& Path() const { return path_; }
    std::int64_t PassesWritten() const { return passesWritten_; }
    std::int64_t CheckpointsDone() const { return checkpointer_ ? checkpointer_->Done() : 0; }

  private:
    struct SensorRow {
        std::int64_t id = 0;
        std::string description;
        bool hasValueName = false;
        std::string valueName;
        std::string unit;
    };

    HistoryStore(SqliteDb db, std::string path, int keepDays);
    bool Prepared();
    bool WritePass(std::int64_t timeMs, std::string* error);
    bool WriteReading(const Reading& reading, std::string* error);
    bool WriteAlarm(const AlarmEvent& event, std::string* error);
    SensorRow* FindOrAddSensor(const Reading& reading, std::string* error);
    void Report(const std::string& line);

    SqliteDb db_;
    std::string path_;
    int keepDays_;
    std::vector<Reading> pending_;
    std::vector<AlarmEvent> pendingAlarms_;
    std::map<std::string, SensorRow> sensors_;
    SqliteStatement insertReading_, insertSensor_, findSensor_, updateDescription_, setValueName_,
        deleteOld_, insertAlarm_;
    std::unique_ptr<SensorKeyMigration> keyMigration_;
    ErrorReport errorReport_;
    std::string lastReported_;
    std::int64_t passesWritten_ = 0;
    // Last, so it stops before the statements and the connection go.
    std::unique_ptr<WalCheckpointer> checkpointer_;
};

// $XDG_DATA_HOME/tressel/history.sqlite, or ~/.local/share/tressel/history.sqlite; empty when
// neither XDG_DATA_HOME nor HOME is set.
std::string DefaultHistoryPath();
