#include "platform/zolt/port_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace zolt {

namespace {

std::string& OverrideDirectory() {
    static std::string directory;
    return directory;
}

// Says a problem once: a program retrying its session start must not flood stderr.
void ReportOnce(const std::string& message) {
    static std::string last;
    if (message != last) {
        std::fprintf(stderr, "zolt: %s\n", message.c_str());
        last = message;
    }
}

// The per-user folder under /tmp, made private; refused when someone else owns it or others
// can write into it.
bool PrivateTmpDirectory(std::string* directory) {
    const uid_t uid = getuid();
    *directory = "/tmp/zolt-" + std::to_string(uid);
    if (mkdir(directory->c_str(), 0700) != 0 && errno != EEXIST) {
        ReportOnce("cannot make the lock folder " + *directory + ": " + std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (lstat(directory->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & 077) != 0) {
        ReportOnce("the lock folder " + *directory +
                   " is not a private folder of this user; remove it");
        return false;
    }
    return true;
}

// The holder's process id, one line, so that a process refused the port can say who has it.
// A session takes the lock again and again, and the file then names this process already: it
// is left as it is, since truncating it costs a file-system journal write (which waits on a
// busy disk) at every session.
void WriteHolder(int file) {
    const std::string line = std::to_string(getpid()) + "\n";
    char text[24] = {};
    const ssize_t length = pread(file, text, sizeof text, 0);
    if (length == static_cast<ssize_t>(line.size()) &&
        line.compare(0, line.size(), text, line.size()) == 0) {
        return;
    }
    if (ftruncate(file, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(file, line.data(), line.size(), 0);
    }
}

// Takes the lock, waiting a little while another process holds it: a session start that finds
// the port busy is tried again at once, so waiting here keeps that from spinning a core, and
// returning soon keeps the key that aborts the wait and the program's windows answering (the
// caller may be the window's thread, which is never to stall past 25 ms). errno tells why when
// false.
bool WaitForLock(int file) {
    constexpr int kAttempts = 3;
    constexpr long kPauseNs = 10L * 1000 * 1000; // 10 ms: at most 20 ms a start
    for (int attempt = 1;; ++attempt) {
        if (flock(file, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK || attempt == kAttempts) {
            return false;
        }
        const timespec pause{0, kPauseNs};
        nanosleep(&pause, nullptr);
    }
}

bool LockDirectory(std::string* directory) {
    if (!OverrideDirectory().empty()) {
        *directory = OverrideDirectory();
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        *directory = runtime;
        return true;
    }
    return PrivateTmpDirectory(directory);
}

} // namespace

LockResult AcquirePortLock(int port, int* fd) {
    *fd = -1;
    std::string directory;
    if (!LockDirectory(&directory)) {
        return LockResult::Unavailable;
    }
    const std::string path = directory + "/zolt-port-" + std::to_string(port) + ".lock";
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        ReportOnce("cannot open the port lock " + path + ": " + std::strerror(errno));
        return LockResult::Unavailable;
    }
    if (!WaitForLock(file)) {
        const int problem = errno;
        close(file);
        if (problem == EWOULDBLOCK) {
            return LockResult::InUse;
        }
        ReportOnce("cannot lock " + path + ": " + std::strerror(problem));
        return LockResult::Unavailable;
    }
    WriteHolder(file);
    *fd = file;
    return LockResult::Acquired;
}

int PortLockHolder(int port) {
    std::string directory;
    if (!LockDirectory(&directory)) {
        return 0;
    }
    const std::string path = directory + "/zolt-port-" + std::to_string(port) + ".lock";
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) {
        return 0;
    }
    char text[16] = {};
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0) {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return (end != text && *end == '\n' && pid > 0 && pid <= 0x3FFFFFFF) ? static_cast<int>(pid)
                                                                         : 0;
}

void ReleasePortLock(int* fd) {
    if (*fd >= 0) {
        flock(*fd, LOCK_UN);
        close(*fd);
    }
    *fd = -1;
}

void DropInheritedLock(int* fd) {
    if (*fd >= 0) {
        close(*fd);
    }
    *fd = -1;
}

void SetLockDirectory(const char* directory) {
    OverrideDirectory() = directory != nullptr ? directory : "";
}

} // namespace zolt
