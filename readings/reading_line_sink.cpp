#include "readings/reading_line_sink.h"

#include "readings/reading_line.h"

void ReadingLineSink::Accept(const Reading& reading) {
    const std::string line = FormatReadingLine(reading);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
}

void ReadingLineSink::PassEnded(std::int64_t) {
    std::fflush(stream_);
}
