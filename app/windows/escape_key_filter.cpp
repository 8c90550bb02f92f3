/*
 * Turns an Esc press on a script-related window into OsPressKey and lets the event travel on. The
 * filter sees a QWindow, so PassesEscapeToScripts finds the top-level widget behind it and decides
 * by that widget's type.
 */
#include "app/windows/escape_key_filter.h"

#include "app/windows/main_window.h"
#include "app/windows/tag_window.h"
#include "platform/os/os_keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

bool EscapeKeyFilter::PassesEscapeToScripts(const QWindow* window) {
    // A top-level widget with no native window yet has a null handle, which a null `window` would
    // match below.
    if (window == nullptr) {
        return false;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* widget : windows) {
        if (widget->windowHandle() == window) {
            return dynamic_cast<const TSensorMainForm*>(widget) != nullptr ||
                   dynamic_cast<const TClusterForm*>(widget) != nullptr;
        }
    }
    return false;
}

bool EscapeKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holding Esc down sends repeats; only the first press counts.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() &&
            PassesEscapeToScripts(static_cast<const QWindow*>(watched))) {
            OsPressKey();
        }
    }
    return false; // the windows still get the key
}
