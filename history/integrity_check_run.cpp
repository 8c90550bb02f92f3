/*
 * Runs CheckHistoryIntegrity on a worker thread. Run stores why_ and result_ first and sets
 * finished_ last, so both may be read once Finished returns true or Wait has returned.
 */
#include "history/integrity_check_run.h"

#include "history/sqlite_handle.h"

namespace {
// Another monitor's checkpoint can hold the file briefly; this thread may wait for it.
constexpr int kBusyTimeoutMs = 5000;
} // namespace

IntegrityCheckRun::IntegrityCheckRun(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] { Run(); });
}

IntegrityCheckRun::~IntegrityCheckRun() {
    Wait();
}

void IntegrityCheckRun::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

SchemaCheck IntegrityCheckRun::Result(std::string* why) const {
    *why = why_;
    return result_;
}

void IntegrityCheckRun::Run() {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Owned even when the open failed, since SQLite usually returns a handle then too, and it must
    // be closed.
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        why_ = raw != nullptr ? sqlite3_errmsg(raw) : "cannot be opened";
        result_ = SchemaCheck::Failed;
    } else {
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        result_ = CheckHistoryIntegrity(db.get(), &why_);
    }
    // Set on the failed open as well, or a caller polling Finished would hold its passes for ever.
    finished_.store(true, std::memory_order_release);
}
