/*
 * Sends stored readings to one receiver from a thread of its own, taking batches from the outbox
 * and acknowledging each once it is accepted or given up. Run is the loop: read a batch, encode
 * it, post it, then move on, skip it, or wait and try again. Wake and Stop reach that thread
 * through flags set under mutex_ and a signal on wake_, and Stop also joins it. The same mutex
 * guards the status that Run updates and other threads read. Start opens the outbox before it
 * starts the thread, so Run can count on having one.
 */
#include "push/store_pusher.h"

#include "history/delivery_pending.h"
#include "push/http_post.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr std::int64_t kIdleCheckMs = 1000; // a pass's Wake normally comes first
constexpr std::int64_t kFirstRetryMs = 500;
// Sending and caught up alike: a line is said when the state changes, not at every pass.
constexpr const char* kDelivering = "delivering";
// A stop first sends what the store holds while the receiver takes it, this long at most.
constexpr std::chrono::seconds kDrain{3};

std::int64_t UtcNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

StorePusher::StorePusher(PushSettings settings, const PushFormat& format, std::string storePath,
                         std::string key, StatusLine onStatus)
    : settings_(std::move(settings)), format_(format), storePath_(std::move(storePath)),
      key_(std::move(key)), onStatus_(std::move(onStatus)) {}

StorePusher::~StorePusher() {
    Stop();
}

bool StorePusher::Start(std::string* error) {
    std::string why;
    outbox_ = DeliveryOutbox::Open(storePath_, key_, &why);
    if (!outbox_) {
        *error = std::string(format_.output) + ": cannot read the history file (" + why + ")";
        return false;
    }
    // Set before the thread starts, so it cannot overwrite a state Run has already reported.
    status_.state = "starting";
    thread_ = std::thread([this] { Run(); });
    return true;
}

void StorePusher::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void StorePusher::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second call, such as the destructor's after an explicit Stop, keeps the first
        // deadline.
        if (!stop_) {
            stop_ = true;
            drainUntil_ = std::chrono::steady_clock::now() + kDrain;
        }
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

PushStatus StorePusher::Status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

std::string StorePusher::StatusText() const {
    const PushStatus status = Status();
    std::string text = std::string(format_.title) + " " + ShownUrl(settings_.url) + ": " +
                       status.state + ", " + std::to_string(status.sentBatches) +
                       " batches sent, " + std::to_string(status.failedBatches) + " refused";
    if (status.skippedReadings > 0) {
        text += " (" + std::to_string(status.skippedReadings) + " readings skipped)";
    }
    return text;
}

void StorePusher::SetState(const std::string& state) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_.state == state) {
            return;
        }
        status_.state = state;
    }
    // Called after the lock is released, because StatusText takes mutex_ again through Status and
    // would deadlock.
    if (onStatus_) {
        onStatus_(StatusText());
    }
}

// Returns false once a stop is asked for, true otherwise. A Wake during a post leaves woken_ set,
// so a wakeable wait that comes next ends at once. A wait that is not wakeable clears the flag
// too, which loses nothing because Run reads the outbox again afterwards.
bool StorePusher::Wait(std::int64_t ms, bool wakeable) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms),
                   [this, wakeable] { return stop_ || (wakeable && woken_); });
    woken_ = false;
    return !stop_;
}

void StorePusher::Run() {
    HttpPost post(settings_, format_.authScheme, format_.headers);
    std::vector<StoredReading> batch;
    std::int64_t retryMs = kFirstRetryMs;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked between batches, so the deadline does not cut off a post under way. After a
            // stop the loop goes on until the outbox is empty, a try would have to be repeated or
            // this time is reached.
            if (stop_ && std::chrono::steady_clock::now() >= drainUntil_) {
                return;
            }
        }
        std::string error;
        std::int64_t lastPending = 0;
        if (!outbox_->Next(0, static_cast<std::size_t>(settings_.batchSize), &batch, &lastPending,
                           &error)) {
            SetState("cannot read the history file: " + error);
            if (!Wait(retryMs, false)) {
                return;
            }
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The size of the batch in hand, not the whole backlog.
            status_.queued = batch.size();
        }
        if (batch.empty()) {
            // Readings gone by retention before they were sent leave ranges with nothing in them.
            if (lastPending != 0) {
                outbox_->Acknowledge(lastPending, &error);
            }
            SetState(kDelivering);
            if (!Wait(kIdleCheckMs, true)) { // stopping: nothing left to send
                return;
            }
            continue;
        }
        std::size_t samples = 0;
        const std::string body = format_.encode(batch, &samples);
        PostResult result;
        if (samples > 0) {
            result = post.Post(body);
        } else {
            // Counts as accepted below, so the batch is acknowledged and does not hold up later
            // ones.
            result.status = 204; // only failed readings: nothing for the receiver
        }
        const std::int64_t through = batch.back().id;
        if (result.status >= 200 && result.status < 300) {
            outbox_->Acknowledge(through, &error);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++status_.sentBatches;
                status_.lastSuccessMs = UtcNowMs();
                status_.queued = 0;
            }
            retryMs = kFirstRetryMs;
            SetState(kDelivering);
            continue;
        }
        // 408 and 429 speak of timing, not of the batch, so they are retried, as are 5xx and no
        // answer at all.
        if (result.status >= 400 && result.status < 500 && result.status != 408 &&
            result.status != 429) {
            // The receiver refuses the batch itself: trying it again would stop every later one.
            outbox_->Acknowledge(through, &error);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++status_.failedBatches;
                status_.skippedReadings += batch.size();
                status_.state.clear(); // the line below is said even when it repeats
            }
            SetState("HTTP " + std::to_string(result.status) + ", a batch of " +
                     std::to_string(batch.size()) + " readings refused and skipped" +
                     (result.answer.empty() ? "" : ": " + result.answer));
            continue;
        }
        SetState("retrying: " +
                 (result.status != 0 ? "HTTP " + std::to_string(result.status) : result.problem));
        // A pass's Wake does not cut the wait short: the receiver is given its time.
        if (!Wait(retryMs, false)) {
            return;
        }
        // Doubles up to the limit: with 60 seconds the waits are 500, 1000, 2000 and so on to
        // 32000, then 60000 ms. An accepted batch resets it to 500.
        retryMs = std::min<std::int64_t>(retryMs * 2, settings_.retryMaxSeconds * 1000LL);
    }
}
