// Esc pressed in the main window or a tag window is the key press a running script tests for.
// In any other window (a plot, the readings window, a dialog, a menu) Esc does only what it does
// there: it closes, cancels or clears, and never stops a script.
#pragma once

#include <QObject>

class QWindow;

class EscapeKeyFilter : public QObject {
  public:
    using QObject::QObject;

    // Whether Esc pressed in `window` is a key press for the scripts.
    static bool PassesEscapeToScripts(const QWindow* window);

  protected:
    // Installed on the application: sees every event first. A key press reaches the window
    // before the widget it is meant for, so it is counted at the window only, once.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
