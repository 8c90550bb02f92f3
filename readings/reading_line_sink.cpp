/*
 * Prints a pass line by line in item order, sending its alarm events through the same AlarmChanged
 * that serves events outside a pass.
 */
#include "readings/reading_line_sink.h"

#include "readings/reading_line.h"

void ReadingLineSink::PassEnded(const ReadingPass& pass) {
    VisitPass(
        pass,
        [this](const Reading& reading) {
            const std::string line = FormatReadingLine(reading);
            std::fwrite(line.data(), 1, line.size(), stream_);
            std::fputc('\n', stream_);
        },
        [this](const AlarmEvent& event) { AlarmChanged(event); });
    // One flush covers the whole pass; AlarmChanged does not flush by itself.
    std::fflush(stream_);
}

void ReadingLineSink::AlarmChanged(const AlarmEvent& event) {
    const std::string line = FormatAlarmLine(event);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
}
