#include "app/windows/terminate_request.h"

#include <QCoreApplication>
#include <QMetaObject>

void TerminateRequest::Request() {
    if (terminated_) {
        return;
    }
    terminated_ = true;
    if (QCoreApplication::instance() != nullptr) {
        QMetaObject::invokeMethod(
            &quitContext_, [this] { QuitMainLoop(); }, Qt::QueuedConnection);
    }
}

// Taken before the main loop started (by the output router's message handling during start-up),
// the quit leaves the ending to RunMessageLoop.
void TerminateRequest::QuitMainLoop() {
    if (mainLoopRunning_ && terminated_) {
        QCoreApplication::exit(0);
    }
}

int TerminateRequest::RunMessageLoop() {
    if (terminated_ || QCoreApplication::instance() == nullptr) {
        return 0;
    }
    mainLoopRunning_ = true;
    QCoreApplication::exec();
    mainLoopRunning_ = false;
    return 0;
}
