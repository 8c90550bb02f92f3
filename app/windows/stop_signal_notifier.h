// SIGTERM, SIGINT and SIGHUP for the windows (a session's logout, a kill, Ctrl+C in the terminal
// that started it): each asks the program to end as File > Exit does, so the message loop
// returns and the window places are saved. The signal handler only writes a byte to a pipe; the
// request is made in the message loop.
#pragma once

#include <QObject>

class QSocketNotifier;
class TerminateRequest;

class StopSignalNotifier : public QObject {
  public:
    // One for the program's life; installs the handlers, which the destructor puts back.
    explicit StopSignalNotifier(TerminateRequest& terminate);
    ~StopSignalNotifier() override;

  private:
    void Take();

    TerminateRequest& terminate_;
    QSocketNotifier* notifier_ = nullptr;
};
