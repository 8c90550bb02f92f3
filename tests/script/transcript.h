// What a script run shows, as a list of entries in output order:
//   "status: TEXT"  a status text (level 0)
//   "text: LINE"    one line of text (level 2)
//   "."             an output call that reached no window: the runner's repeat mark
// The router drops the repeat mark before any target sees it, so it is recorded from the
// process-messages callback that precedes every output call.
#pragma once

#include "router/output_router.h"

#include <functional>
#include <string>
#include <vector>

class Transcript : public OutputTarget {
  public:
    Transcript();  // installs itself as the router's target and message pump
    ~Transcript(); // uninstalls

    // The entries so far, with a trailing repeat mark settled.
    const std::vector<std::string>& Entries();
    void Clear();
    // Number of output calls so far.
    int OutputCalls() const { return outputCalls_; }

    // Called with each status text or text line as it is recorded (fault injection, key presses).
    std::function<void(const std::string& entry)> onEntry;
    // Called before every output call with the number of calls so far, this one included.
    std::function<void(int outputCalls)> onOutputCall;

    void AppendMainLine(const char* line) override;
    void SetMainStatus(const char* text) override;
    void CreateTagWindow(int tag, const char* caption) override;
    void StartOutput(int tag) override;
    void AddOutput(int tag, const char* line) override;
    void EndOutput(int tag) override;
    void ShowTagWindow(int tag) override;
    void SetTagStatus(int tag, const char* text) override;

  private:
    static void Pump();
    void Record(std::string entry);

    std::vector<std::string> entries_;
    bool callUnanswered_ = false;
    int outputCalls_ = 0;
    OutputTarget* before_ = nullptr;
};

// Expected entries of steps that each show their text and one message:
// {"Aquire a session", "Session aquired"} gives "status: Aquire a session --> " and
// "status: Session aquired\n".
using StepShown = std::pair<std::string, std::string>;
std::vector<std::string> Shown(const std::vector<StepShown>& steps);

// Entries written out; a function so that lists can stand inside test macros.
inline std::vector<std::string> Lines(std::vector<std::string> entries) {
    return entries;
}

// `count` repeat marks.
std::vector<std::string> Dots(int count);

// Concatenation, for building expected transcripts and byte lists from parts.
template <typename T> std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
