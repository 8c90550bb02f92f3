#include "history/store_sessions.h"

#include "history/sqlite_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

std::int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct flock ByteOf(long long id, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(id);
    lock.l_len = 1;
    return lock;
}

bool StepInt64(sqlite3* db, const char* sql, std::int64_t a, std::int64_t b, std::string* error) {
    SqliteStatement statement = Prepare(db, sql);
    if (!statement) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    // A statement with one parameter leaves `b` unbound (SQLite says it is out of range).
    sqlite3_bind_int64(statement.get(), 1, a);
    sqlite3_bind_int64(statement.get(), 2, b);
    return StepOnce(db, statement.get(), error);
}

} // namespace

const char* WholeFileCheckReason(WholeFileCheck check) {
    switch (check) {
    case WholeFileCheck::NotClosedCleanly:
        return "not closed cleanly";
    case WholeFileCheck::NeverChecked:
        return "never checked whole";
    case WholeFileCheck::Due:
        return "its periodic check is due";
    case WholeFileCheck::CannotTell:
        return "how it was closed cannot be told";
    case WholeFileCheck::None:
    case WholeFileCheck::NewFile:
        break;
    }
    return "";
}

StoreSessions::StoreSessions(const std::string& storePath) {
    // Read locks need only read access: any monitor that may write the store may hold one.
    lockFile_ = open((storePath + "-sessions").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
}

StoreSessions::~StoreSessions() {
    if (lockFile_ >= 0) {
        close(lockFile_);
    }
}

// Locks on an open file description, not the process: two stores of one process see each
// other's, and a lock goes only with its own descriptor.
bool StoreSessions::Alive(long long id) const {
    struct flock lock = ByteOf(id, F_WRLCK);
    if (fcntl(lockFile_, F_OFD_GETLK, &lock) != 0) {
        return true; // cannot tell: the row stays
    }
    return lock.l_type != F_UNLCK;
}

bool StoreSessions::Hold(long long id, bool hold) {
    struct flock lock = ByteOf(id, hold ? F_RDLCK : F_UNLCK);
    return lockFile_ >= 0 && fcntl(lockFile_, F_OFD_SETLK, &lock) == 0;
}

WholeFileCheck StoreSessions::Look(sqlite3* db, bool wasEmpty) {
    lookedMs_ = SystemNowMs();
    if (wasEmpty) {
        return WholeFileCheck::NewFile;
    }
    if (lockFile_ < 0 || !Execute(db, "BEGIN", nullptr)) {
        return WholeFileCheck::CannotTell;
    }
    WholeFileCheck check = WholeFileCheck::None;
    long long checkedMs = 0;
    SqliteStatement checked = Prepare(db, "SELECT checked_ms FROM store_checks WHERE id = 1");
    SqliteStatement sessions = Prepare(db, "SELECT id FROM store_sessions");
    if (!checked || !sessions) {
        check = WholeFileCheck::CannotTell;
    } else {
        const int step = sqlite3_step(checked.get());
        if (step == SQLITE_ROW) {
            checkedMs = sqlite3_column_int64(checked.get(), 0);
        } else if (step != SQLITE_DONE) {
            check = WholeFileCheck::CannotTell;
        }
        int row = SQLITE_ROW;
        while ((row = sqlite3_step(sessions.get())) == SQLITE_ROW) {
            const long long id = sqlite3_column_int64(sessions.get(), 0);
            if (!Alive(id)) {
                endedUncleanly_.push_back(id);
            }
        }
        if (row != SQLITE_DONE) {
            check = WholeFileCheck::CannotTell;
        }
        if (check == WholeFileCheck::None) {
            if (!endedUncleanly_.empty()) {
                check = WholeFileCheck::NotClosedCleanly;
            } else if (step == SQLITE_DONE) {
                check = WholeFileCheck::NeverChecked;
            } else if (lookedMs_ - checkedMs > kWholeFileCheckDays * kDayMs ||
                       checkedMs > lookedMs_) {
                // A check "later than now" means the clock was set back: how far back says
                // nothing of how long ago the file was read whole.
                check = WholeFileCheck::Due;
            }
        }
    }
    checked.reset();
    sessions.reset();
    Execute(db, "COMMIT", nullptr);
    return check;
}

bool StoreSessions::Mark(sqlite3* db, bool checkedSound, std::string* error) {
    if (checkedSound) {
        if (!StepInt64(db, "INSERT OR REPLACE INTO store_checks(id, checked_ms) VALUES(?1, ?2)", 1,
                       lookedMs_, error)) {
            return false;
        }
        // Only rows already ended when the check began: the check covers what they wrote.
        for (const long long id : endedUncleanly_) {
            if (!Alive(id) &&
                !StepInt64(db, "DELETE FROM store_sessions WHERE id = ?1", id, 0, error)) {
                return false;
            }
        }
    }
    long long last = 0;
    if (!QueryInteger(db, "SELECT coalesce(max(id), 0) FROM store_sessions", &last, error)) {
        return false;
    }
    id_ = last + 1;
    // Held before the row is committed, so no other monitor ever sees the row without it. A byte
    // that cannot be held leaves a row that looks ended: the next open checks, which is safe.
    Hold(id_, true);
    if (!StepInt64(db, "INSERT INTO store_sessions(id, opened_ms) VALUES(?1, ?2)", id_,
                   SystemNowMs(), error)) {
        Hold(id_, false);
        return false;
    }
    marked_ = true;
    return true;
}

void StoreSessions::MarkRolledBack() {
    if (marked_) {
        Hold(id_, false);
        marked_ = false;
    }
}

void StoreSessions::Unmark(sqlite3* db) {
    if (!marked_) {
        return;
    }
    std::string ignored;
    if (StepInt64(db, "DELETE FROM store_sessions WHERE id = ?1", id_, 0, &ignored)) {
        Hold(id_, false);
        marked_ = false;
    }
}
