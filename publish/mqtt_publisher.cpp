#include "publish/mqtt_publisher.h"

#include "core/input_file.h"
#include "history/delivery_pending.h"
#include "publish/discovery.h"
#include "publish/mqtt_failure_text.h"
#include "publish/payloads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The system's whole bundle of certificates is about 200 KB.
constexpr std::size_t kMaxCaFileBytes = 16 << 20;

// Messages handed to the connection before the first acknowledgement comes back: enough to keep
// a loopback broker busy, few enough that a lost connection resends little.
constexpr std::size_t kWindow = 256;
constexpr auto kFirstRetryDelay = std::chrono::milliseconds(500);
constexpr auto kLongestRetryDelay = std::chrono::seconds(30);
// A clean stop sends what is left while the broker keeps acknowledging: it ends after drainMs
// without an acknowledgement, and after this long in any case. With history, what is left then
// is sent after the next start.
constexpr auto kLongestDrain = std::chrono::seconds(60);
constexpr const char* kStoreProblem = "cannot read the history to publish: ";
// A store that could not be read is tried again after this long.
constexpr auto kStoreRetryDelay = std::chrono::seconds(1);
// How long a clean stop waits for the broker to acknowledge "offline".
constexpr auto kOfflineWait = std::chrono::seconds(1);
// Retained configs of ours kept between two pass ends: far more than a monitor's sensors have
// values, so only a broker gone wrong meets the bound.
constexpr std::size_t kMostHeldConfigs = 100000;

// Shared by all publishers in the process, so the library is initialised once however many are
// started.
std::once_flag libraryReady;

// Wall-clock time for message contents. Deadlines and retries use the steady Clock, which a change
// of the system time does not move.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, StatusCallback onStatus)
    : settings_(std::move(settings)), onStatus_(std::move(onStatus)), announced_(settings_) {
    window_ = std::max<std::size_t>(1, std::min(kWindow, settings_.queueBound));
}

MqttPublisher::~MqttPublisher() {
    // Destroying a std::thread that is still joinable would end the program, so the worker is
    // joined first.
    Stop();
}

bool MqttPublisher::FeedFromHistory(const std::string& path,
                                    std::function<bool()> storeTakesReadings, std::string* error) {
    outbox_.reset();
    if (path.empty()) {
        return true; // readings are queued
    }
    outbox_ = DeliveryOutbox::Open(path, PublisherKey(settings_), error);
    storeTakesReadings_ = std::move(storeTakesReadings);
    return outbox_ != nullptr;
}

bool MqttPublisher::Start(std::string* error) {
    // Calling Start on a running publisher changes nothing and counts as success.
    if (thread_.joinable()) {
        return true;
    }
    if (settings_.tls && !settings_.caFile.empty()) {
        // Read once here, the safe way, so a folder, a FIFO or an unreadable file is said at
        // start and not as a TLS failure on every connection.
        const InputFile ca = ReadInputFile(settings_.caFile, kMaxCaFileBytes);
        if (!ca.Ok()) {
            *error = "mqtt: ca_file: cannot read " + settings_.caFile;
            if (ca.problem != InputProblem::Missing) {
                *error += ": " + ca.reason;
            }
            return false;
        }
    }
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    // Must exist before the thread starts, because Run polls it from its first turn. It is
    // non-blocking, so reading an empty counter returns at once.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        *error = std::string("mqtt: cannot start the publisher: ") + std::strerror(errno);
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void MqttPublisher::SetAlarmKeys(std::set<std::string> keys) {
    for (MqttMessage& message : announced_.SetAlarmKeys(std::move(keys))) {
        Enqueue(std::move(message));
    }
}

void MqttPublisher::PassEnded(const ReadingPass& pass) {
    VisitPass(
        pass, [this](const Reading& reading) { Accept(reading); },
        [this](const AlarmEvent& event) { AlarmChanged(event); });
    EndPass(pass.endedMs);
}

void MqttPublisher::Accept(const Reading& reading) {
    for (MqttMessage& message : announced_.Accept(reading)) {
        Enqueue(std::move(message));
    }
    if (std::vector<std::string> watches = announced_.TakeWatches(); !watches.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            watches_.insert(watches_.end(), watches.begin(), watches.end());
        }
        Wake();
    }
    // A reading the store keeps is read back from it by the thread.
    if (!outbox_ || (storeTakesReadings_ && !storeTakesReadings_())) {
        Enqueue(StateMessage(settings_, reading));
    }
}

void MqttPublisher::StoreWrote() {
    if (!outbox_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        storedMore_ = true;
    }
    Wake();
}

void MqttPublisher::EndPass(std::int64_t timeMs) {
    std::vector<MqttMessage> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held.swap(brokerConfigs_);
    }
    for (const MqttMessage& config : held) {
        announced_.BrokerHolds(config.topic, config.payload);
    }
    if (outbox_) {
        // The store has written the pass (it comes first): the thread reads it from there.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            storedMore_ = true;
        }
        Wake();
    }
    for (MqttMessage& message : announced_.PassEnded(timeMs)) {
        Enqueue(std::move(message));
    }
}

void MqttPublisher::AlarmChanged(const AlarmEvent& event) {
    Enqueue(AlarmMessage(settings_, event));
    Enqueue(announced_.AlarmChanged(event));
}

void MqttPublisher::Enqueue(MqttMessage message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without a running worker nobody would send the message, so it is discarded and not
        // counted as dropped.
        if (stopRequested_ || !thread_.joinable()) {
            return;
        }
        // The bound covers waiting, in-flight and just being handed over messages. With a bound of
        // 3, one waiting and two in flight, the waiting one is dropped for the new one and the
        // total stays 3.
        if (queue_.size() + inFlight_.size() + handing_ >= settings_.queueBound) {
            ++dropped_;
            if (queue_.empty()) {
                // Everything held is with the connection already: the new one cannot wait.
                Wake();
                return;
            }
            queue_.pop_front();
        }
        queue_.push_back(std::move(message));
        if (wakePending_) {
            return; // the thread has a wake-up coming and takes the whole queue then
        }
        // Many messages in a row cost one write to the eventfd; Run clears the flag when it has
        // read the counter.
        wakePending_ = true;
    }
    Wake();
}

void MqttPublisher::Wake() {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing to do on failure.
    (void)!write(wakeFd_, &one, sizeof one);
}

void MqttPublisher::Stop(int drainMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        // Set under the lock, so an Enqueue on another thread either gets its message in before
        // the stop or sees the stop and discards it.
        stopRequested_ = true;
        drainMs_ = drainMs;
    }
    Wake();
    // Joined without holding mutex_, which the worker needs to finish. The descriptor may be
    // closed only after this, since the worker polls it until it ends.
    thread_.join();
    close(wakeFd_);
    wakeFd_ = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set after the join, so the worker can no longer overwrite it. The report that follows
        // runs on the caller's thread, while the others come from the worker.
        state_ = MqttStatus::State::Stopped;
    }
    ReportStatus();
}

MqttStatus MqttPublisher::Status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return StatusLocked();
}

MqttStatus MqttPublisher::StatusLocked() const {
    MqttStatus status;
    status.state = state_;
    status.queued = queue_.size() + inFlight_.size() + handing_ + storedInFlight_.size();
    status.dropped = dropped_;
    status.problem = problem_;
    return status;
}

bool MqttPublisher::WaitUntilSent(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return sentCondition_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return AllSentLocked() && state_ == MqttStatus::State::Connected &&
               droppedPublished_ == dropped_;
    });
}

bool MqttPublisher::AllSentLocked() const {
    return queue_.empty() && inFlight_.empty() && storedInFlight_.empty() &&
           (!outbox_ || !storedMore_);
}

void MqttPublisher::Run() {
    auto retryDelay = std::chrono::duration_cast<Clock::duration>(kFirstRetryDelay);
    Clock::time_point nextAttempt = Clock::now();
    Clock::time_point drainDeadline = Clock::time_point::max();
    Clock::time_point stopAt = Clock::time_point::max();
    bool attempted = false;
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_ && stopAt == Clock::time_point::max()) {
                stopAt = Clock::now();
            }
            if (stopRequested_) {
                // While acknowledgements keep coming the stop goes on sending.
                drainDeadline =
                    std::min(std::max(stopAt, lastAck_) + std::chrono::milliseconds(drainMs_),
                             stopAt + kLongestDrain);
            }
            // A stop asked for before the first connection is up still waits for it (a short
            // run ends before the broker has answered); only a broker that cannot be reached
            // at all ends the stop at once.
            const bool unreachable = !connected_ && client_ == nullptr && attempted;
            if (stopRequested_ &&
                (unreachable || AllSentLocked() || Clock::now() >= drainDeadline)) {
                break;
            }
        }
        if (client_ == nullptr && Clock::now() >= nextAttempt) {
            attempted = true;
            Connect();
            if (client_ == nullptr) {
                nextAttempt = Clock::now() + retryDelay;
                retryDelay = std::min<Clock::duration>(retryDelay * 2, kLongestRetryDelay);
            }
        }
        if (connected_) {
            retryDelay = kFirstRetryDelay;
            SubscribeWatches();
            HandOver();
            HandOverStored();
        }

        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
        int timeoutMs = 1000;
        if (client_ != nullptr) {
            fds[1].fd = mosquitto_socket(client_);
            fds[1].events =
                static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0));
        } else {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextAttempt - Clock::now());
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 1000));
        }
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            (void)!read(wakeFd_, &count, sizeof count);
            std::lock_guard<std::mutex> lock(mutex_);
            wakePending_ = false;
        }
        if (client_ != nullptr) {
            int result = MOSQ_ERR_SUCCESS;
            if (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) {
                result = mosquitto_loop_read(client_, 1);
            }
            if (result == MOSQ_ERR_SUCCESS && client_ != nullptr && (fds[1].revents & POLLOUT)) {
                result = mosquitto_loop_write(client_, 1);
            }
            if (result == MOSQ_ERR_SUCCESS) {
                result = mosquitto_loop_misc(client_);
            }
            RecordStoredAcks();
            if (result != MOSQ_ERR_SUCCESS || lost_) {
                if (result == MOSQ_ERR_TLS) {
                    NoteFailure(TlsFailureText(client_, settings_.host));
                } else if (result != MOSQ_ERR_SUCCESS && result != MOSQ_ERR_CONN_REFUSED) {
                    NoteFailure("connection lost: " + ClientErrorText(result));
                }
                DropConnection();
                nextAttempt = Clock::now() + retryDelay;
                retryDelay = std::min<Clock::duration>(retryDelay * 2, kLongestRetryDelay);
            }
        }
        ReportStatus();
    }
    SendOfflineAndDisconnect();
    RecordStoredAcks();
}

void MqttPublisher::Connect() {
    lost_ = false;
    connected_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        causeKnown_ = false;
    }
    client_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    std::string problem;
    int result = client_ == nullptr ? MOSQ_ERR_NOMEM : MOSQ_ERR_SUCCESS;
    const std::string statusTopic = StatusTopic(settings_);
    if (result == MOSQ_ERR_SUCCESS) {
        mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // We keep our own window; the library sends whatever it is handed at once.
        mosquitto_max_inflight_messages_set(client_, 0);
        mosquitto_connect_callback_set(client_, &MqttPublisher::OnConnect);
        mosquitto_disconnect_callback_set(client_, &MqttPublisher::OnDisconnect);
        mosquitto_publish_callback_set(client_, &MqttPublisher::OnPublish);
        mosquitto_message_callback_set(client_, &MqttPublisher::OnMessage);
        result = mosquitto_will_set(client_, statusTopic.c_str(),
                                    static_cast<int>(std::strlen(kOfflinePayload)), kOfflinePayload,
                                    1, true);
    }
    if (result == MOSQ_ERR_SUCCESS && !settings_.username.empty()) {
        result = mosquitto_username_pw_set(client_, settings_.username.c_str(),
                                           settings_.password.empty() ? nullptr
                                                                      : settings_.password.c_str());
    }
    if (result == MOSQ_ERR_SUCCESS && settings_.tls) {
        result = mosquitto_tls_set(
            client_, settings_.caFile.empty() ? nullptr : settings_.caFile.c_str(),
            settings_.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    }
    if (result == MOSQ_ERR_SUCCESS) {
        result = mosquitto_connect_async(client_, settings_.host.c_str(), settings_.port,
                                         settings_.keepaliveSeconds);
    }
    if (result != MOSQ_ERR_SUCCESS) {
        problem = result == MOSQ_ERR_TLS ? TlsFailureText(client_, settings_.host)
                                         : ClientErrorText(result);
        if (client_ != nullptr) {
            mosquitto_destroy(client_);
            client_ = nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        problem_ = problem;
        state_ = MqttStatus::State::Reconnecting;
    }
}

void MqttPublisher::OnConnect(mosquitto* client, void* self, int result) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(publisher->mutex_);
    if (result != 0) {
        publisher->problem_ = RefusalText(result);
        publisher->causeKnown_ = true;
        publisher->lost_ = true;
        return;
    }
    publisher->connected_ = true;
    publisher->watchesSubscribed_ = 0; // a new session: every watch is subscribed again
    publisher->problem_.clear();
    publisher->state_ = MqttStatus::State::Connected;
    // Retained, so a subscriber arriving later sees the monitor is up.
    const std::string topic = StatusTopic(publisher->settings_);
    mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(std::strlen(kOnlinePayload)),
                      kOnlinePayload, 1, true);
    if (publisher->settings_.discovery) {
        // What an earlier run announced comes back as retained messages, so configs of sensors
        // since removed from the tags can be cleared (publish/announced_sensors.h).
        const std::string filter = OwnConfigFilter(publisher->settings_);
        mosquitto_subscribe(client, nullptr, filter.c_str(), 0);
    }
}

void MqttPublisher::SubscribeWatches() {
    std::vector<std::string> topics;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        topics.assign(watches_.begin() + static_cast<std::ptrdiff_t>(watchesSubscribed_),
                      watches_.end());
        watchesSubscribed_ = watches_.size();
    }
    // The broker answers each with what it retains there, if anything (OnMessage).
    for (const std::string& topic : topics) {
        mosquitto_subscribe(client_, nullptr, topic.c_str(), 0);
    }
}

void MqttPublisher::OnMessage(mosquitto* client, void* self, const mosquitto_message* message) {
    (void)client;
    auto* publisher = static_cast<MqttPublisher*>(self);
    // Only what the broker held: our own configs echo back live, not retained.
    if (!message->retain || message->payloadlen <= 0 || message->topic == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(publisher->mutex_);
    if (publisher->brokerConfigs_.size() < kMostHeldConfigs) {
        publisher->brokerConfigs_.push_back(
            {message->topic,
             std::string(static_cast<const char*>(message->payload),
                         static_cast<std::size_t>(message->payloadlen)),
             true});
    }
}

void MqttPublisher::OnDisconnect(mosquitto* client, void* self, int result) {
    (void)client;
    auto* publisher = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(publisher->mutex_);
    publisher->lost_ = true;
    if (result != 0 && !publisher->causeKnown_) {
        publisher->problem_ = "connection lost: " + ClientErrorText(result);
        publisher->causeKnown_ = true;
    }
}

void MqttPublisher::OnPublish(mosquitto* client, void* self, int mid) {
    (void)client;
    auto* publisher = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(publisher->mutex_);
    if (mid == publisher->offlineMid_) {
        publisher->offlineAcked_ = true;
        return;
    }
    publisher->lastAck_ = Clock::now();
    auto& stored = publisher->storedInFlight_;
    const auto storedIt =
        std::find_if(stored.begin(), stored.end(),
                     [mid](const StoredInFlight& entry) { return entry.mid == mid; });
    if (storedIt != stored.end()) {
        stored.erase(storedIt);
        publisher->storedAcked_ = stored.empty() ? publisher->storedCursor_ : stored.front().id - 1;
        return;
    }
    if (mid == publisher->droppedMid_) {
        publisher->droppedPublished_ = publisher->droppedInFlight_;
        publisher->droppedMid_ = -1;
    }
    auto& inFlight = publisher->inFlight_;
    // Acknowledgements come in order, so the match is nearly always the oldest.
    const auto it = std::find_if(inFlight.begin(), inFlight.end(),
                                 [mid](const InFlight& entry) { return entry.mid == mid; });
    if (it != inFlight.end()) {
        inFlight.erase(it);
    }
    if (publisher->queue_.empty() && inFlight.empty()) {
        publisher->sentCondition_.notify_all();
    }
}

bool MqttPublisher::Publish(const MqttMessage& message, int qos, int* mid) {
    const int result = mosquitto_publish(client_, mid, message.topic.c_str(),
                                         static_cast<int>(message.payload.size()),
                                         message.payload.data(), qos, message.retain);
    if (result != MOSQ_ERR_SUCCESS) {
        NoteFailure("cannot publish: " + ClientErrorText(result));
        std::lock_guard<std::mutex> lock(mutex_);
        lost_ = true;
        return false;
    }
    return true;
}

void MqttPublisher::NoteFailure(const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first cause of this connection's end is the telling one (a refusal, then the socket
    // closing); the next connection's failure replaces it.
    if (!causeKnown_) {
        problem_ = problem;
        causeKnown_ = true;
    }
}

void MqttPublisher::HandOverStored() {
    if (!outbox_ || Clock::now() < storeRetry_) {
        return;
    }
    while (true) {
        std::size_t room = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t used = inFlight_.size() + handing_ + storedInFlight_.size();
            if (!storedMore_ || used >= window_) {
                return;
            }
            room = window_ - used;
            // Cleared before the read: a pass written meanwhile sets it again.
            storedMore_ = false;
        }
        std::vector<StoredReading> batch;
        std::int64_t lastPending = 0;
        std::string error;
        if (!outbox_->Next(storedCursor_, room, &batch, &lastPending, &error)) {
            std::lock_guard<std::mutex> lock(mutex_);
            storedMore_ = true;
            problem_ = kStoreProblem + error;
            storeRetry_ = Clock::now() + kStoreRetryDelay;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (problem_.rfind(kStoreProblem, 0) == 0) {
                problem_.clear(); // the store reads again
            }
        }
        if (batch.empty()) {
            // What is noted but no longer stored (past the kept days) is done with.
            std::lock_guard<std::mutex> lock(mutex_);
            if (storedInFlight_.empty() && lastPending > storedCursor_) {
                storedCursor_ = lastPending;
                storedAcked_ = lastPending;
            }
            return;
        }
        std::size_t sent = 0;
        for (const StoredReading& stored : batch) {
            int mid = 0;
            if (!Publish(StateMessage(settings_, stored.reading), settings_.qos, &mid)) {
                break;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            storedCursor_ = stored.id;
            if (settings_.qos > 0) {
                storedInFlight_.push_back({mid, stored.id});
            } else if (storedInFlight_.empty()) {
                storedAcked_ = stored.id; // at QoS 0 sent is done
            }
            ++sent;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (sent < batch.size()) {
            storedMore_ = true;
            return;
        }
        if (batch.size() == room) {
            storedMore_ = true;
        }
    }
}

void MqttPublisher::RecordStoredAcks() {
    if (!outbox_) {
        return;
    }
    std::int64_t acked = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        acked = storedAcked_;
    }
    if (acked <= storedAckWritten_) {
        return;
    }
    std::string error;
    if (outbox_->Acknowledge(acked, &error)) {
        storedAckWritten_ = acked;
    } // else written with the next acknowledgement: at worst a few readings go twice after a crash
}

void MqttPublisher::HandOver() {
    // The library may call back at once (QoS 0 messages), so it is never called under our lock;
    // the message being handed over still counts towards the bound.
    std::unique_lock<std::mutex> lock(mutex_);
    // One notice is under way at a time; further drops wait for its acknowledgement. If sending
    // fails, the counts still differ and the next connection tries again.
    if (dropped_ != droppedPublished_ && droppedMid_ < 0) {
        // Before the messages that follow the gap, so a subscriber learns of it in order.
        const std::uint64_t dropped = dropped_;
        lock.unlock();
        int mid = 0;
        const bool sent = Publish(DroppedMessage(settings_, NowMs(), dropped), 1, &mid);
        lock.lock();
        if (!sent) {
            return;
        }
        droppedMid_ = mid;
        droppedInFlight_ = dropped;
    }
    while (!queue_.empty() && inFlight_.size() + handing_ < window_) {
        // A batch per lock, so the scan's Accept and this thread seldom meet on it.
        std::vector<InFlight> batch;
        // With a window of 256, 250 in flight and 10 waiting, the batch takes 6 and the other 4
        // wait for acknowledgements.
        while (!queue_.empty() && inFlight_.size() + batch.size() < window_) {
            batch.push_back({0, std::move(queue_.front())});
            queue_.pop_front();
        }
        // These messages are now in neither list, so this count keeps them within the bound that
        // Enqueue checks while the lock is released.
        handing_ = batch.size();
        lock.unlock();
        std::size_t sent = 0;
        while (sent < batch.size() &&
               Publish(batch[sent].message, settings_.qos, &batch[sent].mid)) {
            ++sent;
        }
        lock.lock();
        handing_ = 0;
        // Runs backwards because each one goes to the front: if A and B of A, B, C, D were sent, D
        // and then C are put back, and the queue starts with C, D.
        for (std::size_t i = batch.size(); i > sent; --i) {
            queue_.push_front(std::move(batch[i - 1].message)); // not sent: back, in order
        }
        // At QoS 0 no acknowledgement is awaited, so nothing is kept for resending.
        if (settings_.qos > 0) {
            for (std::size_t i = 0; i < sent; ++i) {
                inFlight_.push_back(std::move(batch[i]));
            }
        }
        if (sent < batch.size()) {
            return;
        }
    }
    if (queue_.empty() && inFlight_.empty()) {
        sentCondition_.notify_all();
    }
}

void MqttPublisher::DropConnection() {
    if (client_ != nullptr) {
        // A fresh client per connection: the old one's copies of unacknowledged messages go
        // with it, so only our queue resends them, in order, once.
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_ = false;
    lost_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    while (!inFlight_.empty()) {
        queue_.push_front(std::move(inFlight_.back().message));
        inFlight_.pop_back();
    }
    // Unacknowledged readings are read from the store again, from the mark on.
    storedInFlight_.clear();
    storedCursor_ = storedAcked_;
    storedMore_ = true;
    droppedMid_ = -1;
    state_ = MqttStatus::State::Reconnecting;
    if (problem_.empty()) {
        problem_ = "connection lost";
    }
}

// After a proper disconnect the broker discards the will, so "offline" has to be published here.
// Without a live connection the client is just destroyed.
void MqttPublisher::SendOfflineAndDisconnect() {
    if (client_ != nullptr && connected_) {
        const std::string topic = StatusTopic(settings_);
        offlineAcked_ = false;
        int mid = 0;
        if (mosquitto_publish(client_, &mid, topic.c_str(),
                              static_cast<int>(std::strlen(kOfflinePayload)), kOfflinePayload, 1,
                              true) == MOSQ_ERR_SUCCESS) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                offlineMid_ = mid;
            }
            // Run's loop has ended by now, so this one drives the socket itself, in waits of up to
            // 50 ms, until the acknowledgement, a loss, an error or the deadline.
            const Clock::time_point deadline = Clock::now() + kOfflineWait;
            while (Clock::now() < deadline) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (offlineAcked_ || lost_) {
                        break;
                    }
                }
                pollfd fd = {
                    mosquitto_socket(client_),
                    static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0};
                if (poll(&fd, 1, 50) > 0) {
                    if ((fd.revents & POLLOUT) &&
                        mosquitto_loop_write(client_, 1) != MOSQ_ERR_SUCCESS) {
                        break;
                    }
                    if ((fd.revents & (POLLIN | POLLERR | POLLHUP)) &&
                        mosquitto_loop_read(client_, 1) != MOSQ_ERR_SUCCESS) {
                        break;
                    }
                }
            }
        }
        mosquitto_disconnect(client_);
    }
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_ = false;
}

void MqttPublisher::ReportStatus() {
    MqttStatus status;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status = StatusLocked();
        const bool changed = !reportedOnce_ || status.state != lastReported_.state ||
                             status.problem != lastReported_.problem;
        // Dropping is told once per state, not once per message.
        const bool startedDropping = !droppingReported_ && status.dropped != lastReported_.dropped;
        report = changed || startedDropping;
        // A change of state or problem arms the drop report again. While connected, the first drop
        // is reported and the next ten are not; after a change to reconnecting, the next drop is
        // reported once more.
        if (changed) {
            droppingReported_ = false;
        } else if (startedDropping) {
            droppingReported_ = true;
        }
        if (report) {
            lastReported_ = status;
            reportedOnce_ = true;
        }
    }
    // Called after the lock is released, so the callback may itself call Status without blocking
    // on mutex_.
    if (report && onStatus_) {
        onStatus_(status);
    }
}
