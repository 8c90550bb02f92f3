/*
 * Writes readings and alarm events as lines to a borrowed stdio stream, which it never closes.
 */
#include "readings/reading_line_sink.h"

#include "readings/reading_line.h"

void ReadingLineSink::Accept(const Reading& reading) {
    const std::string line = FormatReadingLine(reading);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
}

void ReadingLineSink::PassEnded(std::int64_t) {
    // Lines may sit in the stdio buffer until here, so a piped reader can receive them late.
    std::fflush(stream_);
}

void ReadingLineSink::AlarmChanged(const AlarmEvent& event) {
    const std::string line = FormatAlarmLine(event);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
}
