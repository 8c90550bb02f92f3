#include "app/windows/frame_keeper.h"

#include "app/windows/window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
    // Where the inside really is, asked of the window system: a window manager that placed the
    // window ignoring the frame leaves the program's own record of its place one frame off.
    const QMargins margins =
        window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect frame = inside.marginsAdded(margins);
    if (available.isEmpty() || available.contains(frame)) {
        return false;
    }
    const QRect fitted = KeptOnScreen(frame, available);
    window->setGeometry(fitted.marginsRemoved(margins));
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
