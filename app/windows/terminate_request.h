// Ending the program: a request that the message loop honours the next time control is back in
// it, whenever it was made.
//
// Asking Qt itself to quit before its loop runs is lost (the loop clears the request when it
// starts), and asking while a start-up box waits would close the boxes still to come. So a
// request only sets the program's terminated state and posts a quit that acts in the running
// main loop alone; the loop is not entered at all once the state is set.
#pragma once

#include <QObject>

// The program's terminated state: one for the program's life, made by the entry; a test makes a
// fresh one.
class TerminateRequest {
  public:
    // Sets the terminated state; the main loop ends once control returns to it. Later requests
    // change nothing. Whatever is under way (a start-up step, a scan tick) runs to its end.
    void Request();

    // true once termination was requested.
    bool Requested() const { return terminated_; }

    // Runs the application's main loop unless termination was already requested. Result 0.
    int RunMessageLoop();

  private:
    // Runs when the posted quit is taken from the queue.
    void QuitMainLoop();

    bool terminated_ = false;
    bool mainLoopRunning_ = false;
    // The posted quit belongs to this object: it is dropped should the state go first.
    QObject quitContext_;
};
