#include "app/program/stop_signals.h"

#include <csignal>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void GraceOver(int) {
    _exit(0);
}

void OnStop(int) {
    if (stopRequested == 0) {
        stopRequested = 1;
        alarm(kStopGraceSeconds);
    }
}

void Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restart interrupted calls: a sleep or a file write in the pass goes on undisturbed.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

void InstallStopSignals() {
    Install(SIGTERM, OnStop);
    Install(SIGINT, OnStop);
    Install(SIGALRM, GraceOver);
}

bool StopRequested() {
    return stopRequested != 0;
}
