#include "history/wal_checkpointer.h"

namespace {
// A truncating checkpoint must catch the write lock between other writers' passes, which may
// follow each other within a millisecond in a fast run: SQLite's own busy wait sleeps up to
// 100 ms between looks and would miss every gap. This one looks every fifth of a millisecond for
// 5 ms: while it waits for readers it holds the write lock, and a pass waits only kPassBusyMs
// (10 ms) for it, so the truncation gives up before any writer would. The whole is tried again
// within the time the writers stand aside.
constexpr auto kBusyLook = std::chrono::microseconds(200);
constexpr int kBusyLooks = 25;
constexpr int kTruncateAttempts = 80;
constexpr std::chrono::milliseconds kTruncateRetry{5};
// Start-up waits as the store's own open does for another process's creation of the file.
constexpr int kStartBusyMs = 3000;
} // namespace

bool WalCheckpointer::WritersAside() const {
    const std::int64_t since = asideSince_.load();
    if (since == 0) {
        return false;
    }
    const std::chrono::steady_clock::duration waited =
        std::chrono::steady_clock::now().time_since_epoch() -
        std::chrono::steady_clock::duration(since);
    return waited < kWritersAsideLimit;
}

int WalCheckpointer::OnBusy(void* /*unused*/, int looks) {
    if (looks >= kBusyLooks) {
        return 0;
    }
    std::this_thread::sleep_for(kBusyLook);
    return 1;
}

bool WalCheckpointer::StopAsked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

std::unique_ptr<WalCheckpointer> WalCheckpointer::Start(const std::string& path, sqlite3* writer,
                                                        int thresholdPages, std::string* error) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        *error = raw != nullptr ? sqlite3_errmsg(raw) : "cannot be opened";
        return nullptr;
    }
    sqlite3_busy_handler(db.get(), &WalCheckpointer::OnBusy, nullptr);
    // A connection learns that the file is in WAL mode only when it first reads it; until then
    // a checkpoint would be a silent no-op.
    std::string why;
    if (!ExecuteWhenFree(db.get(), "PRAGMA journal_mode=WAL", kStartBusyMs, &why)) {
        *error = why;
        return nullptr;
    }
    return std::unique_ptr<WalCheckpointer>(
        new WalCheckpointer(std::move(db), writer, thresholdPages));
}

WalCheckpointer::WalCheckpointer(SqliteDb db, sqlite3* writer, int thresholdPages)
    : db_(std::move(db)), writer_(writer), thresholdPages_(thresholdPages) {
    // Replacing the commit hook also ends the writer's own automatic checkpoints.
    sqlite3_wal_hook(writer_, &WalCheckpointer::OnCommit, this);
    thread_ = std::thread([this] { Run(); });
}

WalCheckpointer::~WalCheckpointer() {
    sqlite3_wal_hook(writer_, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

int WalCheckpointer::OnCommit(void* self, sqlite3* /*db*/, const char* /*name*/, int pages) {
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    // The log starts afresh only once a checkpoint has caught up with its end; until then every
    // commit finds it past the threshold. A checkpoint is asked for each threshold's worth of new
    // pages, not at every such commit: back-to-back passes (the virtual clock) made one checkpoint,
    // and its two disk syncs, every second pass.
    if (pages < checkpointer->askedAtPages_) {
        checkpointer->askedAtPages_ = 0;
    }
    // Past the hard limit every commit asks, as before, so the truncation is never late.
    const bool overLimit = pages >= checkpointer->thresholdPages_ * kWalHardLimitFactor;
    if (pages >= checkpointer->thresholdPages_ &&
        (overLimit || pages - checkpointer->askedAtPages_ >= checkpointer->thresholdPages_)) {
        checkpointer->askedAtPages_ = pages;
        {
            std::lock_guard<std::mutex> lock(checkpointer->mutex_);
            checkpointer->due_ = true;
            if (overLimit) {
                checkpointer->truncateDue_ = true;
                std::int64_t none = 0;
                checkpointer->asideSince_.compare_exchange_strong(
                    none, std::chrono::steady_clock::now().time_since_epoch().count());
            }
        }
        checkpointer->wake_.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return due_ || stop_; });
        if (stop_) {
            return;
        }
        due_ = false;
        const bool truncate = truncateDue_;
        truncateDue_ = false;
        lock.unlock();
        // A passive checkpoint that cannot finish (a reader still on old pages) leaves the rest
        // for the next one, as SQLite's own would. A truncating one waits for the writers and
        // readers (at most the busy timeout); when another process's checkpoint is under way it
        // is tried again shortly, a bounded number of times.
        int rc = SQLITE_OK;
        // The bulk of the log is copied without the write lock first, so the truncation itself
        // holds it only for what came since.
        if (truncate) {
            sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
        }
        const auto asideEnds = std::chrono::steady_clock::now() + kWritersAsideLimit;
        for (int attempt = 0; attempt < (truncate ? kTruncateAttempts : 1); ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(kTruncateRetry);
            }
            rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr,
                                           truncate ? SQLITE_CHECKPOINT_TRUNCATE
                                                    : SQLITE_CHECKPOINT_PASSIVE,
                                           nullptr, nullptr);
            if (rc != SQLITE_BUSY || StopAsked() || std::chrono::steady_clock::now() > asideEnds) {
                break;
            }
        }
        ++done_;
        if (truncate) {
            truncated_ += rc == SQLITE_OK ? 1 : 0;
            asideSince_ = 0;
        }
        lock.lock();
    }
}
