// Keeps a window's frame (title bar and borders included) on its screen. A window manager adds
// its frame only once the window is shown, around the place the program gave it, so a window put
// at the screen's top or made as tall as the screen would have its title bar (which moves it) or
// its bottom off the screen. For a short while after each show the frame is checked whenever the
// window moves or changes size, and the window is moved and, where larger, shrunk to fit.
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

class FrameKeeper : public QObject {
  public:
    explicit FrameKeeper(QWidget* window);

    // Moves (and where larger, shrinks) the window so that its frame lies on its screen's
    // available area; true when it had to.
    static bool FitFrame(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    QElapsedTimer sinceShown_;
};

// Gives `window` a FrameKeeper of its own.
void KeepFrameOnScreen(QWidget* window);
