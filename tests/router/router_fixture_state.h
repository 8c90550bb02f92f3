// An output target that writes every call down as one text, in call order, so a test can compare
// the whole conversation between the router and its windows.
#pragma once

#include "router/output_router.h"

#include <string>
#include <vector>

class RecordingTarget : public OutputTarget {
  public:
    void AppendMainLine(const char* line) override;
    void SetMainStatus(const char* text) override;
    void CreateTagWindow(int tag, const char* caption) override;
    void StartOutput(int tag) override;
    void AddOutput(int tag, const char* line) override;
    void EndOutput(int tag) override;
    bool IsTagWindowVisible(int tag) override;
    void ShowTagWindow(int tag) override;
    void SetTagStatus(int tag, const char* text) override;

    // As if the user closed the window (which only hides it).
    void Hide(int tag) { visible[tag] = false; }

    std::vector<std::string> calls;
    bool visible[kTagWindowCount] = {};
};

// Installs a fresh recorder with the router back at its start state; restores on destruction.
class RouterFixtureState {
  public:
    RouterFixtureState();
    ~RouterFixtureState();
    RecordingTarget target;

  private:
    OutputTarget* before_;
};
