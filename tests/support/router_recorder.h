// An output target that writes down what the router sends it: every call as one text, in call
// order, and apart from those the text lines and the status texts, whichever window they were
// meant for. It is the router's target from its construction to its end, when the target before
// it is put back.
#pragma once

#include "router/output_router.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class RouterRecorder : public OutputTarget {
  public:
    RouterRecorder();
    ~RouterRecorder() override;
    RouterRecorder(const RouterRecorder&) = delete;
    RouterRecorder& operator=(const RouterRecorder&) = delete;

    // The texts of `calls`:
    void AppendMainLine(const char* line) override;              // "text: LINE"
    void SetMainStatus(const char* text) override;               // "status: TEXT"
    void CreateTagWindow(int tag, const char* caption) override; // "create 3: CAPTION"
    void StartOutput(int tag) override;                          // "start 3"
    void AddOutput(int tag, const char* line) override;          // "add 3: LINE"
    void EndOutput(int tag) override;                            // "end 3"
    bool IsTagWindowVisible(int tag) override;                   // (not written down)
    void ShowTagWindow(int tag) override;                        // "show 3"
    void SetTagStatus(int tag, const char* text) override;       // "status 3: TEXT"

    // As if the user closed the window (which only hides it).
    void Hide(int tag) { visible[tag] = false; }

    // The text lines from `first` on, put together again: the router cuts a line longer than
    // 251 characters into pieces.
    std::string Joined(std::size_t first = 0) const;
    // The text lines that contain `part`.
    std::vector<std::string> LinesWith(const std::string& part) const;
    void Clear();

    std::vector<std::string> calls;
    std::vector<std::string> lines;     // of the main window and the tag windows
    std::vector<std::string> statuses;  // of the main window and the tag windows
    bool visible[kTagWindowCount] = {}; // a window is visible once created or shown
    // Called with each call's text as it is written down.
    std::function<void(const std::string& call)> onCall;

  private:
    void Record(std::string call);

    OutputTarget* before_;
};
