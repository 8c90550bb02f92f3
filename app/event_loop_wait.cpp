#include "app/event_loop_wait.h"

#include "platform/os/os_clock.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

void WaitInEventLoop(std::uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A quit asked for during the wait ends the loop early; the rest is slept plainly, so the
    // script's timing stays as it is.
    timer.start(static_cast<int>(ms));
    loop.exec();
    const auto left = end - std::chrono::steady_clock::now();
    if (left > std::chrono::steady_clock::duration::zero()) {
        std::this_thread::sleep_for(left);
    }
}

void WaitInEventLoopForSleeps(bool on) {
    OsSetWaitHook(on ? WaitInEventLoop : nullptr);
}
