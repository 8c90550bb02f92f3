// The full /api/readings answer, written as the connection takes it: a JSON array of readings in
// the history export's schema, one a line, made a block at a time from a cursor on the history
// file, so a day of readings is never held whole in memory.
#pragma once

#include "history/history_reader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class ReadingsStream {
  public:
    // Keeps `reader` open for `cursor`, which it reads. `cutShort` is told why when a read error
    // ends the answer after it started.
    ReadingsStream(std::unique_ptr<HistoryReader> reader, std::unique_ptr<ReadingCursor> cursor,
                   std::function<void(const std::string&)> cutShort = {});

    // Makes the first block ahead, so that a file that cannot be read is told before the answer
    // starts. False on a read error (Error() says why).
    bool Prime(std::size_t bytes);
    // Up to `max` bytes of the answer into `out`: how many, 0 at its end, -1 on a read error
    // (the answer cannot be finished: the connection is to be cut).
    long Read(char* out, std::size_t max);
    const std::string& Error() const { return cursor_->Error(); }

  private:
    // Adds readings to the pending text until it holds `bytes` or the answer is complete.
    void Fill(std::size_t bytes);

    std::unique_ptr<HistoryReader> reader_;
    std::unique_ptr<ReadingCursor> cursor_;
    std::function<void(const std::string&)> cutShort_;
    Reading reading_;     // reused: its strings keep their storage from row to row
    std::string pending_; // made, not yet taken; from `taken_` on
    std::size_t taken_ = 0;
    std::size_t count_ = 0;
    bool complete_ = false; // the closing bracket is in `pending_`
};
