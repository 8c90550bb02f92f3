/*
 * Brings a signal into the message loop through a pipe: the handler writes one byte, the socket
 * notifier wakes on the read end, and Take empties the pipe and makes the request. Handler and
 * object share the file-level descriptors, so only one notifier may exist at a time. The pipe has
 * to be open before the handlers are installed.
 */
#include "app/windows/stop_signal_notifier.h"

#include "app/windows/terminate_request.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};

extern "C" void WriteStopByte(int) {
    const char byte = 1;
    // A full pipe already holds a request: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
}

} // namespace

StopSignalNotifier::StopSignalNotifier(TerminateRequest& terminate) : terminate_(terminate) {
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return; // the signals keep their default: the program ends without saving
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalNotifier::Take);
    struct sigaction action = {};
    action.sa_handler = WriteStopByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
}

StopSignalNotifier::~StopSignalNotifier() {
    if (pipeEnds[0] < 0) {
        return;
    }
    // The handlers go first: a signal after the close would write to a descriptor number that may
    // already belong to something else.
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
    delete notifier_;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void StopSignalNotifier::Take() {
    char bytes[16];
    // The read end does not block, so the loop ends once the pipe is empty; several waiting
    // signals become one request.
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    terminate_.Request();
}
