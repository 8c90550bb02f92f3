#include "history/wal_checkpointer.h"

namespace {
constexpr int kBusyTimeoutMs = 2000;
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
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // A connection learns that the file is in WAL mode only when it first reads it; until then
    // a checkpoint would be a silent no-op.
    std::string why;
    if (!Execute(db.get(), "PRAGMA journal_mode=WAL", &why)) {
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
    if (pages >= checkpointer->thresholdPages_) {
        {
            std::lock_guard<std::mutex> lock(checkpointer->mutex_);
            checkpointer->due_ = true;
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
        lock.unlock();
        // A checkpoint that cannot finish (a reader still on old pages) leaves the rest for the
        // next one, as SQLite's own would.
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        ++done_;
        lock.lock();
    }
}
