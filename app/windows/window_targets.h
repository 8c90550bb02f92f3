// Where the output router's decisions land in the GUI: the main window's text and status bar, and
// the tag windows, which it creates on demand and owns.
#pragma once

#include "app/windows/tag_window.h"
#include "router/output_router.h"
#include "router/output_target.h"

#include <array>
#include <memory>

class LineMemo;
class TSensorMainForm;

class WindowTargets : public OutputTarget {
  public:
    // `mainText` is the main window's text area; both belong to the main window.
    WindowTargets(TSensorMainForm* mainForm, LineMemo* mainText)
        : mainForm_(mainForm), mainText_(mainText) {}

    void AppendMainLine(const char* line) override;
    void SetMainStatus(const char* text) override;
    void CreateTagWindow(int tag, const char* caption) override;
    void StartOutput(int tag) override;
    void AddOutput(int tag, const char* line) override;
    void EndOutput(int tag) override;
    bool IsTagWindowVisible(int tag) override;
    void ShowTagWindow(int tag) override;
    void SetTagStatus(int tag, const char* text) override;

    // Hides the window of `tag` when it has one and it is visible (a superseded tag's window).
    void HideVisibleTagWindow(int tag);

    // While on, a new tag window takes the place and size its tag's window had when the last run
    // saved them (SaveTagWindowGeometry); off (at first), every new one is placed afresh.
    void SetRememberGeometry(bool remember) { rememberGeometry_ = remember; }
    // Keeps the place and size of every tag window there is, for the next run.
    void SaveTagWindowGeometry() const;

  private:
    // The window of `tag`, or null when it has none or the index is out of range.
    TClusterForm* TagWindowAt(int tag) const;
    // Puts a new window to the right of the main and readings windows, beside the tag windows
    // placed before it while the screen has room.
    void PlaceTagWindow(TClusterForm& window);
    bool RestoreTagWindowGeometry(int tag, TClusterForm& window) const;

    TSensorMainForm* mainForm_;
    LineMemo* mainText_;
    // Slot i holds the window of tag i, empty until the first output for it; the windows close
    // with this object.
    std::array<std::unique_ptr<TClusterForm>, kTagWindowCount> tagWindows_;
    int placedWindows_ = 0;
    bool rememberGeometry_ = false;
};
