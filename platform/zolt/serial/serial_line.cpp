#include "platform/zolt/serial/serial_line.h"

#include "platform/os/os_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace zolt {

namespace {

// The windows run the scan on their own thread and wait in their event loop (the wait hook):
// the line gives them a turn at least this often while it exchanges, so a search of 64 round
// trips never holds them up for long.
constexpr std::uint64_t kTurnEveryMs = 10;
// The line is looked at in slices this long, with a turn between them when one is due.
constexpr int kSliceMs = 5;

std::uint64_t SteadyMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void GiveTheWindowsATurn() {
    static std::uint64_t lastTurn = 0;
    if (OsVirtualClockOn() || !OsWaitHookSet()) {
        return;
    }
    const std::uint64_t now = SteadyMs();
    if (now - lastTurn >= kTurnEveryMs) {
        OsSleep(1); // in the windows' event loop
        lastTurn = SteadyMs();
    }
}

} // namespace

SerialLine::~SerialLine() {
    Close();
}

bool SerialLine::Open(const std::string& path, std::string* error) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EBUSY) {
            *error = "the serial port " + path + " is held by another process";
        } else {
            *error = "cannot open the serial port " + path + ": " + std::strerror(errno);
        }
        return false;
    }
    termios mode{};
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0) {
        ::close(fd);
        *error = path + " is no serial device";
        return false;
    }
    // Another program on the same device (ours hold the port lock as well).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        *error = "the serial port " + path + " is held by another process";
        return false;
    }
    ioctl(fd, TIOCEXCL);
    saved_ = mode;
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B115200);
    cfsetospeed(&mode, B115200);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) {
        ::close(fd);
        *error = "cannot set up the serial port " + path + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    baud_ = 115200;
    roundTrips_ = 0;
    return true;
}

void SerialLine::Close() {
    if (fd_ < 0) {
        return;
    }
    tcsetattr(fd_, TCSANOW, &saved_);
    ioctl(fd_, TIOCNXCL);
    ::close(fd_); // drops the flock too
    fd_ = -1;
}

bool SerialLine::SetBaud(int baud) {
    if (fd_ < 0) {
        return false;
    }
    if (baud == baud_) {
        return true;
    }
    termios mode{};
    if (tcgetattr(fd_, &mode) != 0) {
        return false;
    }
    const speed_t speed = baud == 9600 ? B9600 : B115200;
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
    if (tcsetattr(fd_, TCSADRAIN, &mode) != 0) {
        return false;
    }
    baud_ = baud;
    return true;
}

LineResult SerialLine::Exchange(const std::uint8_t* out, std::size_t count, std::uint8_t* in) {
    if (fd_ < 0) {
        return LineResult::Lost;
    }
    ++roundTrips_;
    // What a garbled or late answer left behind belongs to no exchange.
    tcflush(fd_, TCIFLUSH);
    // Writing and reading go on together, so a block longer than the line's buffers flows.
    std::size_t sent = 0;
    std::size_t got = 0;
    // No character for this long: no answer. Every character that comes moves it on.
    std::uint64_t giveUpAt = SteadyMs() + kSerialAnswerMs;
    while (got < count) {
        GiveTheWindowsATurn();
        const std::uint64_t now = SteadyMs();
        if (now >= giveUpAt) {
            return LineResult::NoAnswer;
        }
        const int slice = static_cast<int>(std::min<std::uint64_t>(kSliceMs, giveUpAt - now));
        pollfd p{fd_, static_cast<short>(POLLIN | (sent < count ? POLLOUT : 0)), 0};
        const int n = poll(&p, 1, slice);
        if (n < 0 && errno != EINTR) {
            return LineResult::Lost;
        }
        if (n <= 0) {
            continue; // a slice gone by (or a signal): look at the time again
        }
        if ((p.revents & (POLLIN | POLLOUT)) == 0) {
            return LineResult::Lost; // POLLHUP or POLLERR alone: the device is gone
        }
        if ((p.revents & POLLOUT) != 0 && sent < count) {
            const ssize_t w = ::write(fd_, out + sent, count - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
            } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
                return LineResult::Lost;
            }
        }
        if ((p.revents & POLLIN) != 0) {
            const ssize_t r = ::read(fd_, in + got, count - got);
            if (r > 0) {
                got += static_cast<std::size_t>(r);
                giveUpAt = SteadyMs() + kSerialAnswerMs;
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                return LineResult::Lost; // end of file or EIO: the adapter was unplugged
            }
        }
    }
    return LineResult::Done;
}

bool SerialLine::SetModemLine(int line, bool on) {
    if (fd_ < 0) {
        return false;
    }
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

} // namespace zolt
