#include "app/terminate_request.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

bool terminated = false;
bool mainLoopRunning = false;

// Runs when the posted request is taken from the queue. Taken before the main loop started (by
// the output router's message handling during start-up) it leaves the ending to RunMessageLoop.
void QuitMainLoop() {
    if (mainLoopRunning && terminated) {
        QCoreApplication::exit(0);
    }
}

} // namespace

void RequestTerminate() {
    if (terminated) {
        return;
    }
    terminated = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, &QuitMainLoop, Qt::QueuedConnection);
    }
}

bool TerminateRequested() {
    return terminated;
}

int RunMessageLoop() {
    if (terminated || QCoreApplication::instance() == nullptr) {
        return 0;
    }
    mainLoopRunning = true;
    QCoreApplication::exec();
    mainLoopRunning = false;
    return 0;
}

void ResetTerminateRequestForTests() {
    terminated = false;
}
