// A whole-file check of a history file (every page, row and index) on a thread of its own, so
// that opening a large store costs the scan nothing: the store holds its passes until the check
// has said the file is sound, and writes nothing into a damaged one.
#pragma once

#include "history/history_schema.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class IntegrityCheckRun {
  public:
    // Starts checking `path` on a read-only connection of its own.
    explicit IntegrityCheckRun(std::string path);
    ~IntegrityCheckRun();
    IntegrityCheckRun(const IntegrityCheckRun&) = delete;
    IntegrityCheckRun& operator=(const IntegrityCheckRun&) = delete;

    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the check to end (as long as reading the file takes).
    void Wait();
    // After Finished: Ready when sound, else why not in `why`.
    SchemaCheck Result(std::string* why) const;

  private:
    void Run();

    std::string path_;
    SchemaCheck result_ = SchemaCheck::Failed;
    std::string why_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
