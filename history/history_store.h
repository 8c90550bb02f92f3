// The history store: every reading kept in an SQLite file, one transaction per pass, in WAL mode
// so a reader (the history tool) never waits for the scan and a killed process loses at most the
// pass it was in. Readings older than the kept days are deleted a small batch per pass.
//
// Any number of monitors and readers may share one file. A pass waits at most kPassBusyMs for
// another writer; a pass that cannot be written then (or for any other reason, a full disk) is
// kept and written with the next, up to kHeldReadingsLimit readings. A file that cannot be opened
// for a full disk is opened again (with a back-off) while the readings are held, and what a clean
// stop still cannot write goes to a spill (held_spill.h) that the next open writes in.
//
// A file that is not ours, is newer than the program, cannot be written or is damaged is refused
// (in one line) and left exactly as it was. Opening reads only the header and the schema (SQLite
// refuses a file shorter than its header says); when there is reason to doubt the file (a monitor
// stopped without closing it, or its periodic check is due: store_sessions.h) the whole file is
// checked on a thread of its own while the first passes are held, and nothing is written into it
// before that check has found it sound.
#pragma once

#include "core/rate_limited_log.h"
#include "history/delivery_pending.h"
#include "history/held_spill.h"
#include "history/sensor_key_migration.h"
#include "history/sqlite_handle.h"
#include "history/store_sessions.h"
#include "history/wal_checkpointer.h"
#include "readings/reading_sink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kDefaultKeepDays = 90;
// Readings deleted by retention at most per pass: a pause of well under a millisecond.
inline constexpr int kRetentionBatch = 200;
// The longest a pass waits for another process's write: the scan runs on the window's thread,
// which must answer within 25 ms, and a pass's own write takes well under a millisecond.
inline constexpr int kPassBusyMs = 10;
// Readings held while the store cannot be written; beyond it the oldest go (and it is said).
inline constexpr std::size_t kHeldReadingsLimit = 50000;

class IntegrityCheckRun;

class HistoryStore : public ReadingSink {
  public:
    // Called with a one-line text when a pass cannot be written (it is held for the next) or the
    // store is found damaged. By default the line goes to stderr.
    using ErrorReport = std::function<void(const std::string&)>;

    // Opens or creates `path` (its folder is created when missing). Null when refused, with
    // `error` the one-line reason naming the file. Two processes may create the same new file
    // at once. Waits up to a few seconds for another process's start-up.
    // When the disk is full the store is returned waiting (Waiting()), with `error` saying so:
    // it holds the readings and opens the file when there is space. No empty file is left.
    // Readings an earlier stop could not write (spills of this file) are taken to be written
    // first.
    // The log is checkpointed on a thread of the store's own once it holds `checkpointPages`.
    static std::unique_ptr<HistoryStore> Open(const std::string& path, int keepDays,
                                              std::string* error,
                                              int checkpointPages = kCheckpointPages);
    // Writes what is still held (after the whole-file check, if it is still running); what
    // cannot be written is spilled, and said in one line with the count.
    ~HistoryStore() override;

    // Writes the pass's readings, its alarm events and a retention batch in one transaction.
    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

    void SetErrorReport(ErrorReport report) { errorReport_ = std::move(report); }
    // From the next pass on, its readings are noted as waiting for `publisher` (a pushing
    // output's key), which takes them from the store (delivery_pending.h). Each output of the
    // program has a mark of its own: a key given for `output` replaces that output's earlier
    // key (its settings changed), the other outputs' stay. False when the store cannot note
    // them.
    bool NoteDeliveriesFor(const std::string& output, const std::string& publisher);
    // The MQTT publisher's.
    bool NoteDeliveriesFor(const std::string& publisher) {
        return NoteDeliveriesFor("mqtt", publisher);
    }
    const std::string& Path() const { return path_; }
    std::int64_t PassesWritten() const { return passesWritten_; }
    // Passes that could not be written; read from any thread.
    std::int64_t WriteErrors() const { return writeErrors_.load(std::memory_order_relaxed); }
    std::int64_t CheckpointsDone() const { return checkpointer_ ? checkpointer_->Done() : 0; }
    // Writes what is held now, waiting for another writer as a stop does (and for the whole-file
    // check): a clean stop's first step, so that a publisher drains what was stored. False when
    // something is still held.
    bool WriteHeldNow();
    // Waits for the whole-file check, when one runs (as long as reading the file takes), so that
    // the next pass is written at once or the refusal is said.
    void WaitForCheck() { CheckedSound(true); }
    // Readings waiting to be written (the check still running, or the last write failed); read
    // from any thread.
    std::size_t ReadingsHeld() const { return held_.load(std::memory_order_relaxed); }
    // Readings given up: dropped beyond kHeldReadingsLimit, or at a stop that could neither
    // write nor spill them; read from any thread.
    std::int64_t ReadingsLost() const { return lost_.load(std::memory_order_relaxed); }
    // True while the file could not be opened yet (a full disk at start).
    bool Waiting() const { return !db_; }
    // True once the whole-file check (or a write) found the store damaged: nothing more is
    // written.
    bool Refused() const { return refused_; }
    // Whether, and why, this open checks the whole file.
    WholeFileCheck WholeFileCheckAtOpen() const { return wholeFileCheck_; }

  private:
    struct SensorRow {
        std::int64_t id = 0;
        std::string description;
        bool hasValueName = false;
        std::string valueName;
        std::string unit;
    };

    HistoryStore(SqliteDb db, std::string path, int keepDays);
    // A store waiting for space to open `path`.
    HistoryStore(std::string path, int keepDays, int checkpointPages);
    static std::unique_ptr<HistoryStore> OpenFile(const std::string& path, int keepDays,
                                                  std::string* error, int checkpointPages,
                                                  bool* diskFull);
    // Tries the open again once its back-off has passed; true when the store is open.
    bool Reopened();
    // Takes the open connection and everything made on it from `opened`.
    void TakeConnection(HistoryStore& opened);
    void TakeSpilled();
    void SpillHeld();
    void NoteHeld();
    bool Prepared();
    bool CheckedSound(bool wait);
    void WriteHeld(std::int64_t timeMs);
    void DropOverLimit();
    bool WritePass(std::int64_t timeMs, std::string* error);
    bool WriteReading(const Reading& reading, std::string* error);
    bool WriteAlarm(const AlarmEvent& event, std::string* error);
    SensorRow* FindOrAddSensor(const Reading& reading, std::string* error);

    SqliteDb db_;
    std::string path_;
    int keepDays_;
    std::vector<Reading> pending_;
    std::vector<AlarmEvent> pendingAlarms_;
    std::map<std::string, SensorRow> sensors_;
    long long dataVersion_ = -1; // PRAGMA data_version when sensors_ was last known right
    SqliteStatement insertReading_, insertSensor_, findSensor_, updateDescription_, setValueName_,
        deleteOld_, insertAlarm_;
    std::unique_ptr<SensorKeyMigration> keyMigration_;
    std::map<std::string, std::unique_ptr<DeliveryPendingWriter>> deliveries_; // by output
    ErrorReport errorReport_;
    // Repeated conditions (a pass not written, readings dropped): a line a minute with a count.
    ConditionLog log_{[this](const std::string& line) {
        if (errorReport_) {
            errorReport_(line);
        }
    }};
    std::int64_t passesWritten_ = 0;
    std::int64_t lastPassMs_ = 0;
    std::string prepareError_;
    bool refused_ = false;
    std::unique_ptr<IntegrityCheckRun> check_;
    std::unique_ptr<StoreSessions> sessions_;
    WholeFileCheck wholeFileCheck_ = WholeFileCheck::None;
    // The next commit records that the file was found sound (a check passed, or it is new).
    bool recordCheck_ = false;
    std::atomic<std::int64_t> writeErrors_{0};
    std::atomic<std::size_t> held_{0};
    std::atomic<std::int64_t> lost_{0};
    // While waiting for space: when to try the open again, and the wait after that.
    int checkpointPages_ = kCheckpointPages;
    std::int64_t nextOpenTick_ = 0;
    std::int64_t openBackoffMs_ = 0;
    // NoteDeliveriesFor's keys by output, for a store opened later.
    std::map<std::string, std::string> deliveryKeys_;
    // Spills taken at open, removed once their readings are committed.
    std::vector<ClaimedSpill> spills_;
    std::size_t spilledReadings_ = 0;
    // Last, so it stops before the statements and the connection go.
    std::unique_ptr<WalCheckpointer> checkpointer_;
};

// $XDG_DATA_HOME/tressel/history.sqlite, or ~/.local/share/tressel/history.sqlite; empty when
// neither XDG_DATA_HOME nor HOME is set.
std::string DefaultHistoryPath();
