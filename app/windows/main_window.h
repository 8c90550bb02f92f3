// The program's main window: the header and general text (local tags, discovery messages) in its
// text area, progress in its status bar, File > Exit and About in its menu. Its first show starts
// the program (port, header, start-up check, local tags, scan timer); its scan timer drives the
// scan cycle from then on.
#pragma once

#include "app/windows/line_memo.h"
#include "app/program/tag_table.h"
#include "tag/tag_record.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>

class OutputTarget;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;
class TerminateRequest;
class TranscriptTarget;
class WindowTargets;

inline constexpr int kMainFormWidth = 281;
inline constexpr int kMainFormHeight = 352;
inline constexpr int kScanIntervalMs = 100;
// The text area keeps this many of the latest lines, so weeks of running cannot fill memory.
inline constexpr int kMainTextMaxLines = 100000;

class TSensorMainForm : public QMainWindow {
  public:
    // Installs the windows as the output router's target (no tag windows yet) and the router's
    // message handling. Every request to end the program goes to `terminate`. Its parts carry
    // their role names as object names (ScanTimer, ShowMemo, TopPanel, StatusBar, MainMenu,
    // FileMenu, ExitMenu, ViewMenu, ReadingsMenu, AboutMenu), by which a test can look at them.
    explicit TSensorMainForm(TerminateRequest& terminate, QWidget* parent = nullptr);
    ~TSensorMainForm() override;

    // One tick of the scan cycle, with the timer off while it runs.
    void ScanTimerTimer();
    // The start-up, run on the first show.
    void FormShow();
    int PrintHeader(const char* title);
    int AddTag(const std::uint8_t* bytes, std::int32_t length);
    void PrintTagInfo(const TagRecord* tag);
    int GetLocalTag();
    void CheckTagRevs();
    // Replaces the status text; the repeat mark "." leaves it standing.
    void SetStatus(const char* text);
    // The MQTT publisher's status, at the status bar's right; shown only when publishing.
    void SetPublishStatus(const QString& text);
    void FormClose();
    void ExitMenuClick();
    void AboutMenuClick();

    // What the scan timer calls: on the virtual clock it first moves time on by the timer's
    // interval (the timer itself then fires at once), then runs one tick. Nothing once the
    // program is ending.
    void ScanTimerElapsed();
    // Ends the program after `passes` passes of the scan cycle; 0 runs on for ever.
    void SetPassLimit(int passes) { passLimit_ = passes; }
    int PassesDone() const { return passesDone_; }

    // What View > Readings shows (and raises); not owned. None: the menu item does nothing.
    void SetReadingsWindow(QWidget* window) { readingsWindow_ = window; }
    QWidget* ReadingsWindow() const { return readingsWindow_; }
    void ReadingsMenuClick();

    // Remembering window places between runs: restores this window's (before it is shown) and
    // lets the tag windows take theirs; SaveWindowGeometry keeps them all for the next run.
    // Returns whether this window had a saved place.
    bool RestoreWindowGeometry();
    void SaveWindowGeometry() const;
    // Widens the window so that the header's lines show whole.
    void WidenToHeaderLines();

    // The tags of this window's program; they live as long as the window.
    TagTable& Tags() { return tags_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QTimer* ScanTimer; // off until start-up has finished
    LineMemo* ShowMemo;
    QFrame* TopPanel;
    QStatusBar* StatusBar;
    QMenuBar* MainMenu;
    QMenu* FileMenu;
    QAction* ExitMenu;
    QAction* AboutMenu;
    QMenu* ViewMenu;
    QAction* ReadingsMenu;
    QWidget* readingsWindow_ = nullptr;

    TerminateRequest& terminate_;
    TagTable tags_;
    bool shown_ = false;
    int passLimit_ = 0;
    int passesDone_ = 0;
    std::unique_ptr<WindowTargets> windows_;
    std::unique_ptr<TranscriptTarget> transcript_;
    OutputTarget* targetBefore_ = nullptr;
    QLabel* publishStatus_ = nullptr;
};

// The main window while the program runs.
extern TSensorMainForm* SensorMainForm;
