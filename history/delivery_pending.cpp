/*
 * Tracks which stored readings a publisher still has to deliver, as id ranges in delivery_pending.
 * DeliveryPendingWriter adds or grows a range on the caller's connection and leaves the
 * transaction to the caller. DeliveryOutbox works on its own connection: Next reads a batch above
 * a given id without changing the ranges, and Acknowledge shrinks them. Since reading removes
 * nothing, a batch can be fetched again until it has been acknowledged.
 */
#include "history/delivery_pending.h"

#include "history/history_reader.h"

#include <algorithm>

namespace {

// A mark write waits this long for another writer (a pass takes well under a millisecond); on
// the publisher's own thread, so the scan never waits for it.
constexpr int kOutboxBusyMs = 500;

// Ends a read transaction whatever happened inside it.
struct ReadSnapshot {
    // Make one only after BEGIN has succeeded, and before any cursor in the same scope: locals are
    // destroyed in reverse order, so the cursors are gone before COMMIT ends the snapshot.
    explicit ReadSnapshot(sqlite3* db) : db(db) {}
    ~ReadSnapshot() { Execute(db, "COMMIT", nullptr); }
    sqlite3* db;
};

} // namespace

DeliveryPendingWriter::DeliveryPendingWriter(sqlite3* db, std::string publisher)
    : db_(db), publisher_(std::move(publisher)) {
    // With 5..9 stored, noting 10..12 matches last_id = 10 - 1 and gives 5..12; noting 15..16
    // matches nothing. Both statements number publisher, first and last alike, so Note can bind
    // them in one loop.
    extend_ = Prepare(db, "UPDATE delivery_pending SET last_id = ?3 "
                          "WHERE publisher = ?1 AND last_id = ?2 - 1");
    insert_ = Prepare(db, "INSERT INTO delivery_pending(publisher, first_id, last_id) "
                          "VALUES(?1, ?2, ?3)");
}

bool DeliveryPendingWriter::Note(std::int64_t first, std::int64_t last, std::string* error) {
    for (sqlite3_stmt* statement : {extend_.get(), insert_.get()}) {
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, publisher_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, first);
        sqlite3_bind_int64(statement, 3, last);
        if (!StepOnce(db_, statement, error)) {
            return false;
        }
        // An UPDATE that matches no row still succeeds, with 0 changes; only then does the loop go
        // on to the INSERT.
        if (sqlite3_changes(db_) > 0) {
            return true;
        }
    }
    return true;
}

std::unique_ptr<DeliveryOutbox> DeliveryOutbox::Open(const std::string& path, std::string publisher,
                                                     std::string* error) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty store.
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // A failed open usually still returns a handle, which carries the message and has to be
    // closed, so it is owned before the result is checked.
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        *error = "history file '" + path +
                 "': " + (raw != nullptr ? sqlite3_errmsg(raw) : "cannot be opened");
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), kOutboxBusyMs);
    // A mark's commit holds the write lock only for its few rows: no disk sync inside it (as the
    // store's own passes), and the log's checkpoints are the store's, not made in this commit.
    // A pass waits for it well within its 10 ms.
    Execute(db.get(), "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0", nullptr);
    std::unique_ptr<DeliveryOutbox> outbox(new DeliveryOutbox(std::move(db), std::move(publisher)));
    if (!outbox->Prepared()) {
        *error = "history file '" + path + "': " + sqlite3_errmsg(outbox->db_.get());
        return nullptr;
    }
    return outbox;
}

DeliveryOutbox::DeliveryOutbox(SqliteDb db, std::string publisher)
    : db_(std::move(db)), publisher_(std::move(publisher)) {
    sqlite3* d = db_.get();
    ranges_ = Prepare(d, "SELECT first_id, last_id FROM delivery_pending "
                         "WHERE publisher = ?1 AND last_id > ?2 ORDER BY first_id");
    drop_ = Prepare(d, "DELETE FROM delivery_pending WHERE publisher = ?1 AND last_id <= ?2");
    // Runs after drop_, so a range it matches still ends above ?2. With 5..12 and 15..20,
    // acknowledging 16 deletes the first and turns the second into 17..20.
    trim_ = Prepare(d, "UPDATE delivery_pending SET first_id = ?2 + 1 "
                       "WHERE publisher = ?1 AND first_id <= ?2");
}

// Ranges and readings come from one transaction, so lastPending fits the batch; it also counts
// ranges the limit leaves for later. After false, readings may hold part of a batch.
bool DeliveryOutbox::Next(std::int64_t afterId, std::size_t limit,
                          std::vector<StoredReading>* readings, std::int64_t* lastPending,
                          std::string* error) {
    readings->clear();
    *lastPending = 0;
    sqlite3* d = db_.get();
    if (!Execute(d, "BEGIN", error)) {
        return false;
    }
    ReadSnapshot snapshot(d);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    sqlite3_stmt* list = ranges_.get();
    sqlite3_reset(list);
    sqlite3_bind_text(list, 1, publisher_.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(list, 2, afterId);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(list)) == SQLITE_ROW) {
        ranges.emplace_back(sqlite3_column_int64(list, 0), sqlite3_column_int64(list, 1));
        *lastPending = std::max(*lastPending, ranges.back().second);
    }
    sqlite3_reset(list);
    if (step != SQLITE_DONE) {
        *error = sqlite3_errmsg(d);
        return false;
    }
    // One range at a time, by rowid: a batch never sorts more than it returns. The description
    // is the sensor's latest one.
    const std::string sql =
        std::string("SELECT ") + kCursorColumns +
        " FROM readings r WHERE r.id >= ?1 AND r.id <= ?2 ORDER BY r.id LIMIT ?3";
    for (const auto& [first, last] : ranges) {
        if (readings->size() >= limit) {
            break;
        }
        SqliteStatement query = Prepare(d, sql.c_str());
        if (query) {
            // For range 5..20 and afterId 12 the query starts at 13; with a limit of 100 and 30
            // readings gathered it asks for at most 70.
            sqlite3_bind_int64(query.get(), 1, std::max(first, afterId + 1));
            sqlite3_bind_int64(query.get(), 2, last);
            sqlite3_bind_int64(query.get(), 3, static_cast<std::int64_t>(limit - readings->size()));
        }
        std::unique_ptr<ReadingCursor> cursor = ReadingCursor::Over(d, std::move(query), error);
        if (cursor == nullptr) {
            return false;
        }
        StoredReading stored;
        while (cursor->Next(&stored.reading)) {
            stored.id = cursor->RowId();
            readings->push_back(stored);
        }
        if (!cursor->Error().empty()) {
            *error = cursor->Error();
            return false;
        }
    }
    return true;
}

bool DeliveryOutbox::Acknowledge(std::int64_t throughId, std::string* error) {
    sqlite3* d = db_.get();
    // Takes the write lock at once, so the wait for another writer happens here and not between
    // the two statements. Repeating an acknowledged id changes nothing.
    if (!Execute(d, "BEGIN IMMEDIATE", error)) {
        return false;
    }
    for (sqlite3_stmt* statement : {drop_.get(), trim_.get()}) {
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, publisher_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, throughId);
        if (!StepOnce(d, statement, error)) {
            Execute(d, "ROLLBACK", nullptr);
            return false;
        }
    }
    if (!Execute(d, "COMMIT", error)) {
        // A COMMIT refused as busy leaves the transaction open, and the next BEGIN on this
        // connection would then fail.
        Execute(d, "ROLLBACK", nullptr);
        return false;
    }
    return true;
}
