// An output target that writes every call it passes on into the transcript.
#pragma once

#include "router/output_target.h"

class TranscriptTarget : public OutputTarget {
  public:
    // `windows` receives every call after it was written down; not owned, may be null.
    explicit TranscriptTarget(OutputTarget* windows) : windows_(windows) {}

    void AppendMainLine(const char* line) override;
    void SetMainStatus(const char* text) override;
    void CreateTagWindow(int tag, const char* caption) override;
    void StartOutput(int tag) override;
    void AddOutput(int tag, const char* line) override;
    void EndOutput(int tag) override;
    bool IsTagWindowVisible(int tag) override;
    void ShowTagWindow(int tag) override;
    void SetTagStatus(int tag, const char* text) override;

  private:
    OutputTarget* windows_;
};
