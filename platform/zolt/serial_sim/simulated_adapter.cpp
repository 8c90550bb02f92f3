/*
 * Answers a program's serial characters on a pseudo-terminal, from one thread that passes them
 * through the simulated bus and writes the echoes back. Plugging in opens the terminal pair and
 * then starts the thread; unplugging joins the thread before the descriptors close, because the
 * thread uses them without a lock. A mutex guards the options and the simulated network while
 * characters are on the bus, and is released before the answer is delayed and written.
 */
#include "platform/zolt/serial_sim/simulated_adapter.h"

#include "platform/zolt/serial/serial_wire.h"
#include "platform/zolt/serial_sim/adapter_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace zolt {

namespace {

// How often the serving thread looks at its stop flag when the line is quiet.
constexpr int kQuietPollMs = 10;
// A byte's slots come in one write: a part of one followed by this much silence is all there is.
constexpr int kPartByteMs = 2;

// Zero, for a speed that is neither, makes the bus echo the characters and lose its place until
// the next reset.
int BaudOf(speed_t speed) {
    switch (speed) {
    case B9600:
        return kResetBaud;
    case B115200:
        return kSlotBaud;
    default:
        return 0;
    }
}

} // namespace

// Built by the serving thread, so each plug-in starts with a bus that remembers nothing of the
// last.
struct SimulatedAdapter::Line {
    AdapterBus bus;
};

SimulatedAdapter::SimulatedAdapter(AdapterOptions options) : options_(options) {}

SimulatedAdapter::~SimulatedAdapter() {
    Unplug();
}

bool SimulatedAdapter::OpenPty(std::string* error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        *error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) {
            close(master);
        }
        return false;
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) {
        *error = std::string("pseudo-terminal not opened: ") + std::strerror(errno);
        close(master);
        if (slave >= 0) {
            close(slave);
        }
        return false;
    }
    // Raw from the start, so nothing a program sends before it sets the line up is changed.
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    // Non-blocking, so a write to a program that has stopped reading returns and the serving
    // thread can still see its stop flag.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!link_.empty()) {
        // symlink fails on a path that exists, so a link left from before goes first.
        unlink(link_.c_str());
        if (symlink(name, link_.c_str()) != 0) {
            *error = "cannot make " + link_ + ": " + std::strerror(errno);
            close(master);
            close(slave);
            return false;
        }
    }
    // Stored only once every step has worked, so after a failure Unplug finds master_ at -1 and
    // closes nothing twice.
    master_ = master;
    slave_ = slave;
    ptyPath_ = name;
    return true;
}

bool SimulatedAdapter::Start(const std::string& link, std::string* error) {
    link_ = link;
    return Plug(error);
}

bool SimulatedAdapter::Plug(std::string* error) {
    Unplug();
    if (!OpenPty(error)) {
        return false;
    }
    // Unplug left this true, and Serve would return at once.
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

std::string SimulatedAdapter::Path() const {
    return link_.empty() ? ptyPath_ : link_;
}

void SimulatedAdapter::Stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SimulatedAdapter::Unplug() {
    Stop();
    if (master_ >= 0) {
        close(slave_);
        close(master_);
        master_ = -1;
        slave_ = -1;
    }
    if (!link_.empty()) {
        unlink(link_.c_str());
    }
}

// The mutex is not recursive: `change` must not call WithNetwork or SetOptions on this adapter, or
// it would deadlock.
void SimulatedAdapter::WithNetwork(const std::function<void()>& change) {
    const std::lock_guard<std::mutex> hold(mutex_);
    change();
}

void SimulatedAdapter::SetOptions(const AdapterOptions& options) {
    const std::lock_guard<std::mutex> hold(mutex_);
    options_ = options;
}

void SimulatedAdapter::Serve() {
    Line line;
    // Seeded once per plug-in: a seed given to SetOptions takes effect at the next Plug.
    std::mt19937_64 noise(options_.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<std::uint8_t> in(4096);
    std::vector<std::uint8_t> echo;
    bool partByte = false;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        const int ready = poll(&p, 1, partByte ? kPartByteMs : kQuietPollMs);
        echo.clear();
        AdapterOptions options;
        if (ready == 0 && partByte) {
            const std::lock_guard<std::mutex> hold(mutex_);
            options = options_;
            line.bus.Quiet(&echo);
            partByte = false;
        } else {
            if (ready <= 0 || (p.revents & POLLIN) == 0) {
                continue;
            }
            const ssize_t n = read(master_, in.data(), in.size());
            if (n <= 0) {
                continue;
            }
            const std::lock_guard<std::mutex> hold(mutex_);
            options = options_;
            termios mode{};
            // The program's descriptor and slave_ are the same terminal, so this is the speed the
            // program set; it applies to everything taken in one read.
            const int baud = tcgetattr(slave_, &mode) == 0 ? BaudOf(cfgetospeed(&mode)) : 0;
            line.bus.Receive(in.data(), static_cast<std::size_t>(n), baud, options.strongPullup,
                             &echo);
            partByte = line.bus.PartByte();
        }
        if (!options.echo) {
            continue;
        }
        for (std::uint8_t& c : echo) {
            if (options.noise > 0.0 && chance(noise) < options.noise) {
                // One flipped bit is enough to change a slot: 0xFF with bit 3 flipped is 0xF7,
                // which no longer decodes as 1.
                c = static_cast<std::uint8_t>(c ^ (1u << (noise() % 8)));
            }
        }
        if (options.latencyMicros > 0 && !echo.empty()) {
            usleep(static_cast<useconds_t>(options.latencyMicros));
        }
        std::size_t sent = 0;
        while (sent < echo.size() && !stop_) {
            const ssize_t w = write(master_, echo.data() + sent, echo.size() - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
                continue;
            }
            pollfd out{master_, POLLOUT, 0};
            poll(&out, 1, kQuietPollMs);
        }
    }
}

} // namespace zolt
