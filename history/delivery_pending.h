// What a publishing monitor wrote into the store and its broker has not yet acknowledged, kept in
// the store itself so that a stop, a crash or an outage longer than the publisher's queue loses
// nothing: delivery_pending holds, per publisher, ranges of reading ids (first_id..last_id).
//
// The store notes each pass's readings under the publisher's key in the pass's own transaction
// (a pass's rows have consecutive ids: it is written under the write lock). The publisher reads
// the readings of its ranges in id order, a bounded batch at a time, and trims its ranges as the
// broker acknowledges; the lowest id left is its delivery mark. Several monitors and readers may
// share one store: each publisher sees only the ranges under its own key.
#pragma once

#include "history/sqlite_handle.h"
#include "readings/reading.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The store's side: notes the ids a pass wrote. Used inside the pass's transaction.
class DeliveryPendingWriter {
  public:
    DeliveryPendingWriter(sqlite3* db, std::string publisher);
    bool Prepared() const { return extend_ && insert_; }
    // The readings first..last (inclusive) wait for the publisher: the publisher's last range
    // grows when it ends just before `first` (one writer: one range), else a range is added.
    bool Note(std::int64_t first, std::int64_t last, std::string* error);

  private:
    sqlite3* db_;
    std::string publisher_;
    SqliteStatement extend_, insert_;
};

struct StoredReading {
    std::int64_t id = 0;
    Reading reading;
};

// The publisher's side, on a connection of its own (the publisher's thread, never the scan's).
class DeliveryOutbox {
  public:
    // Opens the store at `path` (already made and brought up to date by the store). Null with
    // `error` when it cannot be opened or has no delivery table.
    static std::unique_ptr<DeliveryOutbox> Open(const std::string& path, std::string publisher,
                                                std::string* error);

    // Up to `limit` readings of the publisher's ranges with ids above `afterId`, oldest first.
    // `lastPending` gets the highest id of the publisher's ranges seen in the same snapshot (0
    // when none): with no readings found, everything up to it is gone (kept days passed).
    bool Next(std::int64_t afterId, std::size_t limit, std::vector<StoredReading>* readings,
              std::int64_t* lastPending, std::string* error);
    // The broker acknowledged every reading up to `throughId`: the ranges are trimmed above it.
    bool Acknowledge(std::int64_t throughId, std::string* error);

  private:
    DeliveryOutbox(SqliteDb db, std::string publisher);
    bool Prepared() const { return ranges_ && drop_ && trim_; }
    SqliteDb db_;
    std::string publisher_;
    SqliteStatement ranges_, drop_, trim_;
};
