// The program's main window: the header and general text (local tags, discovery messages) in its
// text area, progress in its status bar, File > Exit and About in its menu. Its first show runs the
// program's start-up checks and starts its scan timer, which drives the program's scan driver from
// then on.
#pragma once

#include "app/program/scan_driver.h"
#include "app/program/tag_table.h"
#include "app/windows/line_memo.h"
#include "tag/tag_record.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class OutputTarget;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class StatusText;
class QTimer;
class ReadingSink;
class TerminateRequest;
class TranscriptTarget;
class WindowTargets;

inline constexpr int kMainFormWidth = 281;
inline constexpr int kMainFormHeight = 352;
// The text area keeps this many of the latest lines, so weeks of running cannot fill memory.
inline constexpr int kMainTextMaxLines = 100000;

class TSensorMainForm : public QMainWindow {
  public:
    // Installs the windows as the output router's target (no tag windows yet) and the router's
    // message handling. Every request to end the program goes to `terminate`. Its parts carry
    // their role names as object names (ScanTimer, ShowMemo, TopPanel, StatusBar and its
    // StatusText, MainMenu, FileMenu, ExitMenu, ViewMenu, ReadingsMenu, WindowMenu, AboutMenu), by
    // which a test can look at them.
    explicit TSensorMainForm(TerminateRequest& terminate, QWidget* parent = nullptr);
    ~TSensorMainForm() override;

    // One tick of the scan driver, with the timer off while it runs.
    void ScanTimerTimer();
    // The program's start-up checks, with their boxes, run on the first show.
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
    // How many alarms are raised now, in the title and the status bar (nothing while none is).
    void ShowAlarmCount(int count);
    // An output's status, at the status bar's right, a label per output in the order they
    // first report; the MQTT publisher's ("mqtt") is the label above.
    void SetOutputStatus(const QString& output, const QString& text);
    void FormClose();
    void ExitMenuClick();
    void AboutMenuClick();

    // What the scan timer calls: the driver's Elapsed (on the virtual clock time first moves on
    // by the scan interval, and the timer itself fires at once). Nothing once the program is
    // ending.
    void ScanTimerElapsed();
    // Ends the program after `passes` passes of the scan cycle; 0 runs on for ever.
    void SetPassLimit(int passes) { driver_.SetPassLimit(passes); }
    int PassesDone() const { return driver_.PassesDone(); }
    // Where the readings of each pass go (not owned); none drops them.
    void SetReadingSink(ReadingSink* sink) { driver_.SetReadingSink(sink); }
    void SetPassEnded(std::function<void(int)> passEnded) {
        driver_.SetPassEnded(std::move(passEnded));
    }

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
    // Runs `tick` with the timer off; its false asks the program to end.
    void RunScanTick(const std::function<bool()>& tick);

    QTimer* ScanTimer; // off until start-up has finished
    LineMemo* ShowMemo;
    QFrame* TopPanel;
    QStatusBar* StatusBar;
    StatusText* StatusLine; // the status bar's text
    QMenuBar* MainMenu;
    QMenu* FileMenu;
    QAction* ExitMenu;
    QAction* AboutMenu;
    QMenu* ViewMenu;
    QAction* ReadingsMenu;
    QMenu* WindowMenu;
    QWidget* readingsWindow_ = nullptr;

    TerminateRequest& terminate_;
    TagTable tags_;
    bool shown_ = false;
    ScanDriver driver_;
    std::unique_ptr<WindowTargets> windows_;
    std::unique_ptr<TranscriptTarget> transcript_;
    OutputTarget* targetBefore_ = nullptr;
    QLabel* alarmCount_ = nullptr;
    std::map<QString, QLabel*> outputStatus_;
};

// The main window while the program runs.
extern TSensorMainForm* SensorMainForm;
