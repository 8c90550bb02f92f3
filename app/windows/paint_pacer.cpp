#include "app/windows/paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow()) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    auto [found, added] = windows_.try_emplace(watched);
    if (added) {
        connect(watched, &QObject::destroyed, this,
                [this](QObject* gone) { windows_.erase(gone); });
    }
    WindowPaint& paint = found->second;
    const Clock::time_point now = Clock::now();
    const Clock::duration since = now - paint.last;
    if (since >= kPaintInterval) {
        paint.last = now;
        paint.held = false;
        return false; // painted now
    }
    if (!paint.held) {
        // The window's pending changes are kept by Qt until a request is handled; one request,
        // once the interval is up, paints them all.
        paint.held = true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(kPaintInterval - since);
        QPointer<QWidget> window(static_cast<QWidget*>(watched));
        QTimer::singleShot(static_cast<int>(left.count()), this, [this, window, watched] {
            // A request that still comes early is held again, never dropped: Qt asks no more
            // until one is handled.
            if (const auto held = windows_.find(watched); held != windows_.end()) {
                held->second.held = false;
            }
            if (window != nullptr) {
                QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest),
                                            Qt::LowEventPriority);
            }
        });
    }
    return true;
}
