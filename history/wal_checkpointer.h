// Copies the write-ahead log back into the history file on a thread of its own. SQLite would
// otherwise checkpoint inside a commit on the scanning thread, which in the windowed program is
// the window's thread, and a checkpoint ends with a disk sync that can take tens of milliseconds.
// The writer's commits only note how long the log has grown; the checkpoints here are passive,
// so they never hold up a writer or a reader.
//
// With more than one writer on the file (monitors sharing a store) a passive checkpoint may
// never catch up with the log's end, and SQLite starts the log afresh only when one has. So once
// a commit finds the log at kWalHardLimitFactor times the threshold, the checkpoint here takes
// the write lock and truncates the log to nothing. Writers that busy could starve it, so the
// writer of each process that sees the log past that limit holds its passes (HistoryStore) until
// the truncation has been done or given up, for at most kWritersAsideLimit. The log therefore stays
// under the hard limit plus the one commit of each writer that crossed it: with the default
// threshold 4000 pages (16 MB at SQLite's 4 KB pages) and a few pages more.
#pragma once

#include "history/sqlite_handle.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// SQLite's own default: a checkpoint once the log holds this many pages.
inline constexpr int kCheckpointPages = 1000;
inline constexpr int kWalHardLimitFactor = 4;
inline constexpr std::chrono::milliseconds kWritersAsideLimit{1000};

class WalCheckpointer {
  public:
    // Opens a second connection to `path` and takes over checkpointing from `writer` (which
    // must outlive this object). Null when the file cannot be opened, with `error` saying why.
    static std::unique_ptr<WalCheckpointer> Start(const std::string& path, sqlite3* writer,
                                                  int thresholdPages, std::string* error);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Checkpoints run so far, and of them those that truncated the log.
    std::int64_t Done() const { return done_.load(); }
    std::int64_t Truncated() const { return truncated_.load(); }
    // True while the writer should hold its passes so that a truncation can take the lock.
    bool WritersAside() const;

  private:
    WalCheckpointer(SqliteDb db, sqlite3* writer, int thresholdPages);
    static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
    void Run();
    bool StopAsked();
    static int OnBusy(void* unused, int looks);

    SqliteDb db_;
    sqlite3* writer_;
    int thresholdPages_;
    // The log's length when the last checkpoint was asked for (the writer's thread only).
    int askedAtPages_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool truncateDue_ = false;
    bool stop_ = false;
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> truncated_{0};
    // When the writer was first asked aside (steady clock ticks); 0 when it is not.
    std::atomic<std::int64_t> asideSince_{0};
    std::thread thread_;
};
