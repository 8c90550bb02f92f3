// An output target that keeps the text lines (level 2) and the status texts (level 0) apart, in
// the order they came, whichever window they were meant for.
#pragma once

#include "router/output_router.h"

#include <string>
#include <vector>

class TextRecorder : public OutputTarget {
  public:
    TextRecorder();  // installs itself as the router's target
    ~TextRecorder(); // puts the target before it back

    void AppendMainLine(const char* line) override { lines.emplace_back(line); }
    void SetMainStatus(const char* text) override { statuses.emplace_back(text); }
    void AddOutput(int, const char* line) override { lines.emplace_back(line); }
    void SetTagStatus(int, const char* text) override { statuses.emplace_back(text); }

    // The text lines from `first` on, put together again: the router cuts a line longer than
    // 251 characters into pieces.
    std::string Joined(std::size_t first = 0) const;
    // The text lines that contain `part`.
    std::vector<std::string> LinesWith(const std::string& part) const;
    void Clear() {
        lines.clear();
        statuses.clear();
    }

    std::vector<std::string> lines;
    std::vector<std::string> statuses;

  private:
    OutputTarget* before_;
};
