// Copies the write-ahead log back into the history file on a thread of its own. SQLite would
// otherwise checkpoint inside a commit on the scanning thread, which in the windowed program is
// the window's thread, and a checkpoint ends with a disk sync that can take tens of milliseconds.
// The writer's commits only note how long the log has grown; the checkpoints here are passive,
// so they never hold up a writer or a reader.
#pragma once

#include "history/sqlite_handle.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// SQLite's own default: a checkpoint once the log holds this many pages.
inline constexpr int kCheckpointPages = 1000;

class WalCheckpointer {
  public:
    // Opens a second connection to `path` and takes over checkpointing from `writer` (which
    // must outlive this object). Null when the file cannot be opened, with `error` saying why.
    static std::unique_ptr<WalCheckpointer> Start(const std::string& path, sqlite3* writer,
                                                  int thresholdPages, std::string* error);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Checkpoints run so far.
    std::int64_t Done() const { return done_.load(); }

  private:
    WalCheckpointer(SqliteDb db, sqlite3* writer, int thresholdPages);
    static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
    void Run();

    SqliteDb db_;
    sqlite3* writer_;
    int thresholdPages_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stop_ = false;
    std::atomic<std::int64_t> done_{0};
    std::thread thread_;
};
