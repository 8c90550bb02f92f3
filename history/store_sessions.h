// When a history file is read whole before a monitor writes into it. The whole-file check reads
// every page (seconds, or minutes, on a store of months), so it runs only when there is reason to
// doubt the file:
//   - a monitor that wrote into it stopped without closing it (a crash, SIGKILL, power loss);
//   - it was never checked whole (a store of an older version);
//   - its last check is more than kWholeFileCheckDays old, or in the future (the clock was set
//     back);
//   - the marks below cannot be read.
// A new file has nothing to check. What the marks cannot see is a page damaged while no monitor
// had the file open and it was closed cleanly (a disk fault, a hand edit): SQLite finds such a page
// only by reading it, so that waits for the next periodic check, while the cheap look at every
// open (the header and the layout; SQLite also compares the header's page count with the file's
// length) catches a file that is not ours, of a newer version, or cut short.
//
// The marks: each monitor that writes has a row in store_sessions from its first write to its
// clean stop, and while it runs holds a lock on the byte at its row's id in a file beside the
// store (`<store>-sessions`). The kernel lets go of a process's locks however it ends, so a row
// whose byte no one holds is a monitor that stopped without closing the store.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kWholeFileCheckDays = 7;

enum class WholeFileCheck { None, NewFile, NotClosedCleanly, NeverChecked, Due, CannotTell };

// Why a check runs, in a few words ("not closed cleanly"); empty for None and NewFile.
const char* WholeFileCheckReason(WholeFileCheck check);

class StoreSessions {
  public:
    // Opens (or creates) the lock file beside `storePath`; without it every open checks.
    explicit StoreSessions(const std::string& storePath);
    ~StoreSessions();
    StoreSessions(const StoreSessions&) = delete;
    StoreSessions& operator=(const StoreSessions&) = delete;

    // Reads the marks in one snapshot and says whether (and why) the whole file is to be checked
    // before anything is written into it.
    WholeFileCheck Look(sqlite3* db, bool wasEmpty);
    bool Marked() const { return marked_; }
    // Inside the store's first write transaction: with `checkedSound` (the check found the file
    // sound, or it is new) records the check and clears the rows of monitors that had stopped
    // uncleanly before it; then adds this monitor's row and takes its byte.
    bool Mark(sqlite3* db, bool checkedSound, std::string* error);
    // The transaction of Mark did not commit: the byte is let go, Mark runs again with the next.
    void MarkRolledBack();
    // At a clean stop: this monitor's row goes. When that cannot be written the row stays and the
    // next open checks the file, which is safe.
    void Unmark(sqlite3* db);

  private:
    bool Alive(long long id) const;
    bool Hold(long long id, bool hold);

    int lockFile_ = -1;
    // Rows of monitors gone without a clean stop, seen when the check was decided.
    std::vector<long long> endedUncleanly_;
    std::int64_t lookedMs_ = 0;
    long long id_ = 0;
    bool marked_ = false;
};
