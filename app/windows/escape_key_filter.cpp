#include "app/windows/escape_key_filter.h"

#include "platform/os/os_keyboard.h"

#include <QEvent>
#include <QKeyEvent>

bool EscapeKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            OsPressKey();
        }
    }
    return false; // the windows still get the key
}
