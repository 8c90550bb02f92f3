// Each window of the program is painted at most once in a paint interval. While a scan runs, its
// status bars change tens of times a second, in bursts; every paint of a window costs a round
// trip to the display server and a copy of the changed part, whatever changed. Widgets still
// change at once (their texts, as tests and the transcript read them); only putting the changes on
// the screen waits, until the interval since the window's last paint is up.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <map>

// 25 paints a second: more than a person can read status texts at.
inline constexpr auto kPaintInterval = std::chrono::milliseconds(40);

class PaintPacer : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Installed on the application: an update request for a window painted less than the
    // interval ago is held, and made again when the interval is up.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct WindowPaint {
        std::chrono::steady_clock::time_point last{};
        bool held = false;
    };
    std::map<const QObject*, WindowPaint> windows_;
};
