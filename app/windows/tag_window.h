// The window of one tag. It has two text panes in the same place: while the next pass of the tag
// is written into the working memo behind, the front memo keeps showing the last complete pass
// (in maroon); when the pass ends the working memo comes to the front (in navy).
#pragma once

#include "app/windows/line_memo.h"
#include "router/tag_window_panes.h"

#include <QColor>
#include <QWidget>

class QFrame;
class QLabel;
class QStackedLayout;
class QStatusBar;
class StatusText;

// The pane text colours (RGB).
inline const QColor kMaroon(128, 0, 0);
inline const QColor kNavy(0, 0, 128);

inline constexpr int kClusterFormWidth = 344;
inline constexpr int kClusterFormHeight = 60;

class TClusterForm : public QWidget {
  public:
    // A top-level window captioned "Tressel Tag" (the router gives it its number), not shown.
    // Its parts carry their role names as object names (StatusBar and its StatusText, TopPanel,
    // MemoA, MemoB, SizeLabel), by which a test can look at them.
    explicit TClusterForm(QWidget* owner = nullptr);

    // Opens a pass: empties the working memo; front memo maroon, working memo navy.
    void StartOutput();
    // Appends `text` as one line to the working memo.
    void AddOutput(const char* text);
    // Closes a pass: the working memo comes to the front, the window grows so that all its lines
    // fit (it never shrinks), and the memos change roles. It grows no taller than its screen's
    // available height: from there on its text scrolls, and a pass is shown where the person
    // had scrolled the one before (from its first line when they had not).
    void EndOutput();
    // Replaces the status text; the repeat mark "." leaves it standing.
    void SetStatus(const char* text);

    // The memo on top, which the user sees.
    LineMemo* ShownMemo() const;
    // Height of the area both memos fill.
    int MemoAreaHeight() const;
    // The height the window may grow to, title bar and borders included, instead of its screen's
    // available height (a test's small screen); 0 goes back to the screen's.
    void SetAvailableHeight(int height);
    // The y its frame's bottom grows to at the most, where it was placed over other tag windows
    // whose status bars must stay in view; 0 (at first): the screen's bottom.
    // `frameHeight` is the title bar and borders a window manager will add (the window is placed
    // before it is framed).
    void SetLowestBottom(int frameBottom, int frameHeight) {
        lowestBottom_ = frameBottom;
        frameGuess_ = frameHeight;
    }
    // Makes the window as tall as its lowest bottom allows (a stacked window: so that the window
    // over it, which ends a status bar higher, never covers its status bar).
    void FillToLowestBottom();
    int StatusBarHeight() const;

  private:
    int AvailableHeight() const;
    // The frame's height beyond the inside: as framed, or as guessed until then.
    int FrameExtra() const;
    // Moves the window up where its grown frame would end below the screen's bottom.
    void KeepOnScreen();
    LineMemo* WorkingMemo() const { return WorkingPaneIsB(panes_) != 0 ? MemoB : MemoA; }
    LineMemo* FrontMemo() const { return WorkingPaneIsB(panes_) != 0 ? MemoA : MemoB; }

    QStatusBar* StatusBar;
    StatusText* StatusLine; // the status bar's text
    QFrame* TopPanel;
    LineMemo* MemoA;
    LineMemo* MemoB;
    // Never shown: its height is the memos' line height, by which the window grows.
    QLabel* SizeLabel;
    // Which memo the next pass is written into: MemoB first.
    TagWindowPanes panes_;
    QWidget* memoArea_;
    QStackedLayout* memos_;
    int availableHeight_ = 0;
    int lowestBottom_ = 0;
    int frameGuess_ = 0;
};
