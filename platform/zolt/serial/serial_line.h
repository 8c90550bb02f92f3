// One serial device held for the bus: opened exclusively (TIOCEXCL and an flock on the device),
// in raw mode, its settings restored on close. Every exchange writes once and reads its answer
// back with a time limit, so a line with no adapter behind it never hangs the caller.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zolt {

// No character back within this time: the adapter is not answering.
inline constexpr int kSerialAnswerMs = 50;

enum class LineResult { Done, NoAnswer, Lost };

class SerialLine {
  public:
    SerialLine() = default;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine();

    // Opens `path`; on failure `error` says why in words (no such device, held by another
    // process, no serial device).
    bool Open(const std::string& path, std::string* error);
    // Puts the line back as it was found and closes it.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // 9600 or 115200 baud, 8N1; false when the line refused it.
    bool SetBaud(int baud);

    // Writes `count` characters and reads as many back into `in`.
    LineResult Exchange(const std::uint8_t* out, std::size_t count, std::uint8_t* in);

    // Raises or drops a modem line (TIOCM_RTS or TIOCM_DTR); false when the line has none.
    bool SetModemLine(int line, bool on);

    // Round trips made since the line was opened.
    std::uint64_t RoundTrips() const { return roundTrips_; }

  private:
    int fd_ = -1;
    termios saved_{};
    int baud_ = 0;
    std::uint64_t roundTrips_ = 0;
};

} // namespace zolt
