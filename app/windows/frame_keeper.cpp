#include "app/windows/frame_keeper.h"

#include "app/windows/window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// How long after a show the window manager's framing is waited for.
constexpr qint64 kFramingMs = 8000;

} // namespace

FrameKeeper::FrameKeeper(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("FrameKeeper"));
    window->installEventFilter(this);
}

bool FrameKeeper::FitFrame(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr || !window->isVisible()) {
        return false;
    }
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (available.isEmpty() || available.contains(frame)) {
        return false;
    }
    const QRect fitted = KeptOnScreen(frame, available);
    const QRect inside = window->geometry();
    // The frame's edges as they are now, kept around the fitted place.
    window->setGeometry(fitted.adjusted(inside.left() - frame.left(), inside.top() - frame.top(),
                                        inside.right() - frame.right(),
                                        inside.bottom() - frame.bottom()));
    return true;
}

bool FrameKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            sinceShown_.start();
            // The frame's size comes as a property of its own, with no move or resize of the
            // window: looked at again a few times while the window manager frames it.
            for (const int ms : {100, 300, 700, 1500, 3000, 5000, 8000}) {
                QTimer::singleShot(ms, this, [this] { FitFrame(window_); });
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            if (sinceShown_.isValid() && sinceShown_.elapsed() < kFramingMs) {
                // After the event: the frame the window manager reported with it is known then.
                QTimer::singleShot(0, this, [this] { FitFrame(window_); });
            }
            break;
        default:
            break;
        }
    }
    return false;
}

void KeepFrameOnScreen(QWidget* window) {
    new FrameKeeper(window);
}
