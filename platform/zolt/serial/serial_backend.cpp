// The serial backend's sessions, resets, selection and byte exchange.
#include "platform/zolt/serial/serial_backend.h"

#include "platform/zolt/serial/serial_wire.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zolt {

namespace {

constexpr std::uint8_t kMatchRom = 0x55;

// Reopening a port that went away: first after 100 ms, then after twice as long each time, at
// most 1.6 s apart.
constexpr std::int64_t kFirstRetryMs = 100;
constexpr std::int64_t kLongestRetryMs = 1600;

// Monotonic, so setting the system's date or time neither shortens nor stretches a retry wait.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SerialCounts& SerialCountsToAdd() {
    static SerialCounts counts;
    return counts;
}

SerialCounts SerialBusCounts() {
    return SerialCountsToAdd();
}

// Any other value, "none" included, gives 0, and BlockStream then raises no line after an armed
// byte.
int ConfiguredPullupLine() {
    const char* setting = std::getenv("ZOLT_SERIAL_PULLUP");
    if (setting == nullptr) {
        return 0;
    }
    if (std::strcmp(setting, "rts") == 0) {
        return TIOCM_RTS;
    }
    if (std::strcmp(setting, "dtr") == 0) {
        return TIOCM_DTR;
    }
    return 0;
}

const char* SerialBackend::PortVersion() const {
    return "ZOLT serial port, type 6, version 1.0";
}

// Only the last message is remembered, and a successful exchange forgets it, so a fault that comes
// back later is reported again.
void SerialBackend::Say(const std::string& message) {
    if (message != lastMessage_) {
        std::fprintf(stderr, "zolt: %s\n", message.c_str());
        lastMessage_ = message;
    }
}

// On success the line stays open for the session: BeginSession opens nothing itself and relies on
// this call having come first.
bool SerialBackend::PortAvailable(int port) {
    line_.Close();
    // One adapter per process: its device is the one ZOLT_SERIAL names, on port 1.
    if (port != 1) {
        return false;
    }
    const char* path = std::getenv("ZOLT_SERIAL");
    if (path == nullptr || path[0] == '\0') {
        Say("no serial port named (--serial PATH or ZOLT_SERIAL=PATH)");
        return false;
    }
    // A newly named device is tried at once; the wait earned by the previous one does not apply to
    // it.
    if (path_ != path) {
        path_ = path;
        retryWaitMs_ = 0;
    }
    const std::int64_t now = SteadyMs();
    if (retryWaitMs_ > 0 && now < retryAtMs_) {
        return false; // said when it failed
    }
    std::string error;
    if (!line_.Open(path_, &error)) {
        Say(error);
        // Failures in a row give waits of 100, 200, 400, 800, 1600 and then again 1600 ms. A
        // successful open sets the wait back to 0.
        retryWaitMs_ =
            retryWaitMs_ == 0 ? kFirstRetryMs : std::min(2 * retryWaitMs_, kLongestRetryMs);
        retryAtMs_ = now + retryWaitMs_;
        return false;
    }
    retryWaitMs_ = 0;
    return true;
}

void SerialBackend::BeginSession(int port) {
    (void)port;
    lost_ = false;
    romSet_ = false;
    lastDiscrepancy_ = -1;
    searchEnded_ = false;
    pending_.clear();
    armed_ = false;
    pullupOn_ = false;
}

// The pull-up goes first, because SetModemLine can do nothing once the line is closed. A select
// still pending is dropped unsent.
void SerialBackend::EndSession() {
    DropPullup();
    pending_.clear();
    line_.Close();
}

bool SerialBackend::SessionUsable() {
    return line_.IsOpen() && !lost_;
}

// Also cancels a level that was armed but not yet raised. The modem line is touched only when it
// was switched on.
void SerialBackend::DropPullup() {
    armed_ = false;
    if (pullupOn_) {
        line_.SetModemLine(ConfiguredPullupLine(), false);
        pullupOn_ = false;
    }
}

bool SerialBackend::Trip(const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>* in) {
    std::vector<std::uint8_t> chars;
    chars.reserve(pending_.size() + out.size());
    chars.insert(chars.end(), pending_.begin(), pending_.end());
    chars.insert(chars.end(), out.begin(), out.end());
    // Taken before the clear, to cut the pending part off the echo. With a 9-byte match-ROM
    // pending and one byte in `out`, ten bytes' characters travel and `in` gets only the tenth's.
    const std::size_t skip = pending_.size();
    // Cleared before the exchange, so a failed select is not sent again with later bytes.
    pending_.clear();
    std::vector<std::uint8_t> echo(chars.size());
    SerialCountsToAdd().roundTrips++;
    SerialCountsToAdd().slots += chars.size();
    const LineResult result = line_.Exchange(chars.data(), chars.size(), echo.data());
    if (result == LineResult::Lost) {
        lost_ = true;
        line_.Close();
        Say("the serial adapter on " + path_ + " went away");
        return false;
    }
    if (result == LineResult::NoAnswer) {
        Say("no answer from the serial adapter on " + path_);
        return false;
    }
    lastMessage_.clear();
    in->assign(echo.begin() + static_cast<std::ptrdiff_t>(skip), echo.end());
    return true;
}

SerialBackend::Reset SerialBackend::ResetBus() {
    DropPullup();
    // A queued select must reach the bus before the reset. Left in the queue, it would go out
    // after the reset, in front of the next bytes.
    if (!pending_.empty()) {
        std::vector<std::uint8_t> echo;
        const std::vector<std::uint8_t> none;
        if (!Trip(none, &echo)) {
            return Reset::NoAdapter;
        }
    }
    SerialCountsToAdd().resets++;
    SerialCountsToAdd().roundTrips++;
    std::uint8_t echo = 0;
    // Starts as Lost so that a refused change to the reset speed is handled like an adapter that
    // went away.
    LineResult result = LineResult::Lost;
    if (line_.SetBaud(kResetBaud)) {
        result = line_.Exchange(&kResetChar, 1, &echo);
    }
    if (result == LineResult::Done && !line_.SetBaud(kSlotBaud)) {
        result = LineResult::Lost;
    }
    if (result == LineResult::Lost) {
        lost_ = true;
        line_.Close();
        Say("the serial adapter on " + path_ + " went away");
        return Reset::NoAdapter;
    }
    if (result == LineResult::NoAnswer) {
        // Without this the next exchange would send its bit slots at the reset speed.
        line_.SetBaud(kSlotBaud);
        Say("no answer from the serial adapter on " + path_);
        return Reset::NoAdapter;
    }
    lastMessage_.clear();
    if (echo == kShortedEcho) {
        return Reset::Shorted;
    }
    // An unchanged echo means no device pulled the line during the reset; a changed one, other
    // than the shorted value, is a presence pulse.
    return echo == kResetChar ? Reset::Empty : Reset::Presence;
}

// A bus without devices still counts as set up; Access is what tells Empty from Presence.
std::int16_t SerialBackend::Setup() {
    switch (ResetBus()) {
    case Reset::Presence:
    case Reset::Empty:
        return 1;
    case Reset::Shorted:
        return 2;
    case Reset::NoAdapter:
        break;
    }
    return 3;
}

bool SerialBackend::CurrentRom(std::uint8_t rom[kRomBytes]) {
    if (!romSet_) {
        return false;
    }
    std::memcpy(rom, rom_, kRomBytes);
    return true;
}

void SerialBackend::SetCurrentRom(const std::uint8_t rom[kRomBytes]) {
    std::memcpy(rom_, rom, kRomBytes);
    romSet_ = true;
}

// True says only that some device answered the reset. The select is merely queued here, so whether
// the current ROM is there stays unknown.
bool SerialBackend::Access() {
    if (ResetBus() != Reset::Presence) {
        return false;
    }
    // Nothing depends on the echo of a match-ROM: it goes out with the next exchange.
    pending_.resize((1 + kRomBytes) * kSlotsPerByte);
    // The command fills byte place 0 and ROM byte i place 1 + i, so ROM byte 7 lands in the ninth
    // and last.
    EncodeByte(kMatchRom, pending_.data());
    for (int i = 0; i < kRomBytes; ++i) {
        EncodeByte(rom_[i], pending_.data() + (1 + i) * kSlotsPerByte);
    }
    return true;
}

// The reverse of the base class, where blocks are built from single bytes; this works because
// BlockStream is overridden here too.
std::uint8_t SerialBackend::TouchByte(std::uint8_t byte) {
    std::uint8_t buffer = byte;
    BlockStream(&buffer, 1);
    return buffer;
}

std::int16_t SerialBackend::BlockStream(std::uint8_t* buffer, std::int16_t count) {
    // A held conversion level ends with the next byte.
    const bool arm = armed_;
    DropPullup();
    SerialCountsToAdd().neededTrips++;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * kSlotsPerByte);
    for (int i = 0; i < count; ++i) {
        EncodeByte(buffer[i], out.data() + i * kSlotsPerByte);
    }
    std::vector<std::uint8_t> echo;
    if (!Trip(out, &echo)) {
        // No answer reads as an empty bus.
        std::memset(buffer, 0xFF, static_cast<std::size_t>(count));
        // The full count comes back even on failure, so the count cannot reveal it; after a lost
        // adapter SessionUsable turns false.
        return count;
    }
    for (int i = 0; i < count; ++i) {
        buffer[i] = DecodeByte(echo.data() + i * kSlotsPerByte);
    }
    const int line = ConfiguredPullupLine();
    // Raised only once the whole echo is in, so the strong pull-up follows the block's last bit
    // and does not disturb its slots.
    if (arm && line != 0) {
        pullupOn_ = line_.SetModemLine(line, true);
        if (!pullupOn_) {
            Say("the serial port " + path_ + " has no modem line for the strong pull-up");
        }
    }
    return count;
}

// Only notes the request: the next BlockStream or TouchByte raises the line after its bytes, while
// a reset before then cancels it.
void SerialBackend::ArmConversionLevel() {
    DropPullup();
    armed_ = true;
}

void SerialBackend::NormalLevel() {
    DropPullup();
}

// 0 rather than the base class's -1: the answer is known, and it is that no family qualifies.
int SerialBackend::FileFamilies(std::uint8_t* families, int max) {
    (void)families;
    (void)max;
    return 0; // files are not read on this port
}

std::int16_t SerialBackend::OpenFile(const ZtFileEntry& entry) {
    (void)entry;
    return -1;
}

std::int16_t SerialBackend::ReadFile(std::int16_t handle, std::uint8_t* buffer,
                                     std::int16_t maxBytes) {
    (void)handle;
    (void)buffer;
    (void)maxBytes;
    return -1;
}

// OpenFile gives out no handles, so there is never an open one to close.
std::int16_t SerialBackend::CloseFile(std::int16_t handle) {
    (void)handle;
    return 0;
}

} // namespace zolt
