// Exclusive use of a port across processes: an advisory lock (flock) on a file per port in the
// user's runtime folder ($XDG_RUNTIME_DIR, else /tmp/zolt-<uid>, made with mode 0700). The
// system drops the lock when its holder dies, so a crashed program never blocks the port.
#pragma once

namespace zolt {

enum class LockResult { Acquired, InUse, Unavailable };

// Locks `port`; on success `*fd` holds the lock file. While another process holds it, waits up
// to 20 ms for it before saying InUse. Unavailable comes with a message on stderr (once per
// distinct problem).
LockResult AcquirePortLock(int port, int* fd);

// The process id the holder of `port`'s lock wrote into it, or 0 when none can be read.
int PortLockHolder(int port);

// Releases the lock held in `*fd` (if any) and sets `*fd` to -1.
void ReleasePortLock(int* fd);

// Closes a lock file inherited from the parent process without unlocking it: the lock is the
// parent's, and unlocking through a shared descriptor would release it for the parent too.
void DropInheritedLock(int* fd);

// Puts the lock files in `directory` instead (null: back to the default). Tests use it so that
// parallel test processes do not contend for the same port.
void SetLockDirectory(const char* directory);

} // namespace zolt
