// Pushes the readings the history store holds for it to a receiver, off the scan's thread: the
// store notes each pass's readings under the pusher's key (history/delivery_pending.h), and the
// pusher's thread reads them back a batch at a time, oldest first, posts each batch and moves its
// mark past it once the receiver took it. So a stop, a crash or an outage loses nothing: what was
// not taken is sent after the next start, in order, at least once.
//
// A 5xx answer or a network error tries the batch again, after waits that double up to
// retry_max_seconds; a 4xx answer is the receiver refusing the batch itself, which a retry
// cannot mend: it is counted, said in the status line with its size, and skipped.
#pragma once

#include "push/push_format.h"
#include "push/push_settings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DeliveryOutbox;

struct PushStatus {
    std::size_t queued = 0; // readings read from the store, not yet taken
    std::uint64_t sentBatches = 0;
    std::uint64_t failedBatches = 0; // refused (4xx) and skipped
    std::uint64_t skippedReadings = 0;
    std::int64_t lastSuccessMs = 0; // UTC; 0 before the first
    std::string state;              // "delivering", "retrying: ...", "HTTP 400, ...", ...
};

class StorePusher {
  public:
    using StatusLine = std::function<void(const std::string& line)>;

    // `key` is the delivery mark the store notes for this pusher.
    StorePusher(PushSettings settings, const PushFormat& format, std::string storePath,
                std::string key, StatusLine onStatus = {});
    ~StorePusher();
    StorePusher(const StorePusher&) = delete;
    StorePusher& operator=(const StorePusher&) = delete;

    // Opens the store and starts the thread; false with a one-line error.
    bool Start(std::string* error);
    // New readings are in the store: look now rather than at the next idle check.
    void Wake();
    // Sends what the store holds while the receiver takes it (a few seconds at most), then ends
    // the thread; what is not taken stays in the store for the next start.
    void Stop();
    PushStatus Status() const;
    // "remote write http://host:9090/api/v1/write: delivering, 12 batches sent, 0 refused"
    std::string StatusText() const;

  private:
    void Run();
    void SetState(const std::string& state);
    // Waits `ms` or until stopped (or woken, when `wakeable`); false when stopped.
    bool Wait(std::int64_t ms, bool wakeable);

    PushSettings settings_;
    const PushFormat& format_;
    std::string storePath_;
    std::string key_;
    StatusLine onStatus_;
    std::unique_ptr<DeliveryOutbox> outbox_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    std::chrono::steady_clock::time_point drainUntil_;
    PushStatus status_;
    std::thread thread_;
};
