// What a script run shows, as a list of entries in output order:
//   "status: TEXT"  a status text (level 0)
//   "text: LINE"    one line of text (level 2)
//   "."             an output call that reached no window: the runner's repeat mark
// (tag windows as the router recorder writes them down, so that a stray switch would show). The
// router drops the repeat mark before any target sees it, so it is recorded from the
// process-messages callback that precedes every output call.
#pragma once

#include "tests/support/router_recorder.h"

#include <functional>
#include <string>
#include <vector>

class Transcript : public RouterRecorder {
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

  private:
    static void Pump();

    bool callUnanswered_ = false;
    int outputCalls_ = 0;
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
