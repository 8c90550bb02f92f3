// Where the output router's decisions land in the GUI: the main window's text and status bar, and
// the tag windows, which it creates on demand.
#pragma once

#include "router/output_target.h"

class TSensorMainForm;

class WindowTargets : public OutputTarget {
  public:
    explicit WindowTargets(TSensorMainForm* mainForm) : mainForm_(mainForm) {}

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
    TSensorMainForm* mainForm_;
};
