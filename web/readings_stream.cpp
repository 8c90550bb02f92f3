/*
 * Produces the JSON array piece by piece: Fill turns rows from the cursor into pending text, and
 * Read copies that text out in whatever sizes the connection asks for. The opening bracket is
 * pending from the start, so a range without readings still gives a valid empty array.
 */
#include "web/readings_stream.h"

#include "readings/reading_fields.h"

#include <algorithm>
#include <cstring>

ReadingsStream::ReadingsStream(std::unique_ptr<HistoryReader> reader,
                               std::unique_ptr<ReadingCursor> cursor,
                               std::function<void(const std::string&)> cutShort)
    : reader_(std::move(reader)), cursor_(std::move(cursor)), cutShort_(std::move(cutShort)),
      pending_(1, '[') {}

bool ReadingsStream::Prime(std::size_t bytes) {
    Fill(bytes);
    return cursor_->Error().empty();
}

void ReadingsStream::Fill(std::size_t bytes) {
    if (taken_ > 0) {
        pending_.erase(0, taken_); // what is left is less than a block
        taken_ = 0;
    }
    // Whole readings are added, so the text may run past `bytes`; the surplus waits for the next
    // Read.
    while (!complete_ && pending_.size() < bytes) {
        if (!cursor_->Next(&reading_)) {
            if (!cursor_->Error().empty()) {
                return;
            }
            pending_.append("\n]\n", 3);
            complete_ = true;
            return;
        }
        // The comma goes before every reading but the first, so none trails the last.
        if (++count_ > 1) {
            pending_.push_back(',');
        }
        pending_.push_back('\n');
        AppendReadingJson(reading_, &pending_);
    }
}

long ReadingsStream::Read(char* out, std::size_t max) {
    if (pending_.size() - taken_ < max && !complete_) {
        Fill(max);
        // Text already pending is not sent after an error.
        if (!cursor_->Error().empty()) {
            if (cutShort_) {
                cutShort_(cursor_->Error());
            }
            return -1;
        }
    }
    const std::size_t n = std::min(max, pending_.size() - taken_);
    std::memcpy(out, pending_.data() + taken_, n);
    taken_ += n;
    return static_cast<long>(n);
}
