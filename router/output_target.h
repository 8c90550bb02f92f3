// What the output router writes to: the main window and the tag windows. The GUI implements it
// with its windows; tests and tools install their own. The router has already decided everything
// (which window, pass bracketing, line splitting, the status repeat mark): an implementation only
// carries out each call.
//
// Every call does nothing by default, so a target overrides only what it keeps: a target that
// only collects the text overrides the two line calls and the two status calls. By default every
// tag window counts as visible, so the router asks such a target to show none again.
#pragma once

class OutputTarget {
  public:
    virtual ~OutputTarget() = default;

    // Main window: append one line (no line feed in it) to the text area; replace the status
    // text. The main window has no passes and its text area is never cleared.
    virtual void AppendMainLine(const char* /*line*/) {}
    virtual void SetMainStatus(const char* /*text*/) {}

    // Tag window `tag` (0 to 99). CreateTagWindow is called once per tag, on the first output
    // while the tag is current: create the window with `caption` ("Tressel Tag: #3") and show it.
    virtual void CreateTagWindow(int /*tag*/, const char* /*caption*/) {}
    // A pass: StartOutput opens it (clear the working pane), AddOutput appends one line to the
    // working pane, EndOutput closes it (working pane to the front, grow to fit, swap panes).
    virtual void StartOutput(int /*tag*/) {}
    virtual void AddOutput(int /*tag*/, const char* /*line*/) {}
    virtual void EndOutput(int /*tag*/) {}
    // A window the user closed is only hidden; the router shows it again after its next pass.
    virtual bool IsTagWindowVisible(int /*tag*/) { return true; }
    virtual void ShowTagWindow(int /*tag*/) {}
    // Replace the status text. Never called with the repeat mark ".": the router drops it.
    virtual void SetTagStatus(int /*tag*/, const char* /*text*/) {}
};
