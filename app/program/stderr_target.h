// Headless mode's output target: the main window's text (header, local tags, discovery and abort
// notices) goes to stderr line by line; progress texts and the tag windows' text, whose results
// the readings carry, are dropped.
#pragma once

#include "router/output_target.h"

class StderrTarget : public OutputTarget {
  public:
    void AppendMainLine(const char* line) override;
    void SetMainStatus(const char*) override {}
    void CreateTagWindow(int, const char*) override {}
    void StartOutput(int) override {}
    void AddOutput(int, const char*) override {}
    void EndOutput(int) override {}
    bool IsTagWindowVisible(int) override { return true; }
    void ShowTagWindow(int) override {}
    void SetTagStatus(int, const char*) override {}
};
