// Esc pressed in any window of the program is the key press a running script tests for.
#pragma once

#include <QObject>

class EscapeKeyFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Installed on the application: sees every event first. A key press reaches the window
    // before the widget it is meant for, so it is counted at the window only, once.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
