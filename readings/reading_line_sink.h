// Writes each reading and alarm event as its one-line text (reading_line.h) to a stdio stream:
// headless mode's stdout, meant for journalctl and pipes. The stream is flushed at the end of every
// pass.
#pragma once

#include "readings/reading_sink.h"

#include <cstdio>

class ReadingLineSink : public ReadingSink {
  public:
    explicit ReadingLineSink(std::FILE* stream) : stream_(stream) {}
    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

  private:
    std::FILE* stream_;
};
