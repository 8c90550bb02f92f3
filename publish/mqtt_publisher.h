// Publishes readings and alarm events to an MQTT broker without ever holding up the scan: Accept
// only formats and enqueues; a thread of ours owns the connection, sends in order, and keeps
// every message until the broker acknowledges it (QoS 1 and 2), so a lost connection resends
// them in order after reconnecting. The queue is bounded: past the bound the oldest messages are
// dropped and counted, and the count is published on `<prefix>/<monitor id>/dropped`.
//
// With a history store, readings do not wait in the queue: the store notes each pass's readings
// as waiting for this publisher, and the thread reads them back from the store a bounded batch at
// a time and trims what the broker acknowledged (history/delivery_pending.h). What a stop, a
// crash or an outage left unacknowledged is sent after the next start, in order.
#pragma once

#include "publish/announced_sensors.h"
#include "publish/mqtt_message.h"
#include "publish/mqtt_settings.h"
#include "publish/mqtt_status.h"
#include "publish/payloads.h"
#include "readings/reading_sink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
class DeliveryOutbox;

class MqttPublisher : public ReadingSink {
  public:
    // Called on the publisher's thread whenever the state or the problem changes, and when the
    // queue starts dropping; never while the scan waits for it.
    using StatusCallback = std::function<void(const MqttStatus&)>;

    MqttPublisher(MqttSettings settings, StatusCallback onStatus = {});
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Checks what can be checked before connecting (the CA file) and starts the thread; the
    // connection itself is made, and retried, by the thread.
    bool Start(std::string* error);

    // Readings are taken from the history store at `path` (whose store notes deliveries for
    // PublisherKey of these settings) instead of being queued, while `storeTakesReadings` says
    // the store still writes them. Call before Start. False with `error` when the store cannot
    // be read; readings are queued then. An empty `path` goes back to queueing them.
    bool FeedFromHistory(const std::string& path, std::function<bool()> storeTakesReadings,
                         std::string* error);

    // The sensor keys that have an alarm rule: each gets an alarm entity with its sensor's
    // discovery configs, at start and whenever the rules change. Call from the thread that calls
    // Accept.
    void SetAlarmKeys(std::set<std::string> keys);

    void PassEnded(const ReadingPass& pass) override;
    // The store wrote readings outside a pass (a stop's held passes): they are read from it.
    void StoreWrote();
    void AlarmChanged(const AlarmEvent& event) override;
    // One reading formatted and enqueued, as each of a pass is (tests and benchmarks feed the
    // queue with it directly).
    void Accept(const Reading& reading);

    // Sends what is queued for up to `drainMs` while connected, publishes "offline", disconnects
    // and ends the thread. Called by the destructor.
    void Stop(int drainMs = 2000);

    MqttStatus Status() const;
    // Waits up to `timeoutMs` until the broker acknowledged everything queued; false on timeout.
    bool WaitUntilSent(int timeoutMs);

  private:
    void EndPass(std::int64_t timeMs);
    struct InFlight {
        int mid = 0;
        MqttMessage message;
    };
    struct StoredInFlight {
        int mid = 0;
        std::int64_t id = 0; // the reading's row in the store
    };

    void Enqueue(MqttMessage message);
    void Wake();
    void Run();
    void Connect();
    void HandOver();
    // Subscribes to the watched topics not yet subscribed to on this connection.
    void SubscribeWatches();
    void HandOverStored();
    void RecordStoredAcks();
    bool AllSentLocked() const;
    void NoteFailure(const std::string& problem);
    bool Publish(const MqttMessage& message, int qos, int* mid);
    void DropConnection();
    void SendOfflineAndDisconnect();
    void ReportStatus();
    MqttStatus StatusLocked() const;

    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnDisconnect(mosquitto* client, void* self, int result);
    static void OnPublish(mosquitto* client, void* self, int mid);
    static void OnMessage(mosquitto* client, void* self, const struct mosquitto_message* message);

    const MqttSettings settings_;
    const StatusCallback onStatus_;
    std::size_t window_ = 1;     // messages handed to the connection, not yet acknowledged
    AnnouncedSensors announced_; // discovery and retained topics (Accept's caller only)

    mutable std::mutex mutex_;
    std::condition_variable sentCondition_;
    std::deque<MqttMessage> queue_; // waiting for the connection, oldest first
    std::deque<InFlight> inFlight_; // handed over, oldest first
    // Retained messages the broker sent at subscribe (our configs, watched former-key topics),
    // for announced_ at the pass end.
    std::vector<MqttMessage> brokerConfigs_;
    // Topics announced_ watches (AnnouncedSensors::TakeWatches); the first `watchesSubscribed_`
    // are subscribed to on this connection (the thread's).
    std::vector<std::string> watches_;
    std::size_t watchesSubscribed_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedPublished_ = 0; // the count the broker last acknowledged
    int droppedMid_ = -1;                // the dropped count in flight, if any
    std::uint64_t droppedInFlight_ = 0;
    std::size_t handing_ = 0; // taken from the queue, being handed to the connection
    MqttStatus::State state_ = MqttStatus::State::Connecting;
    std::string problem_;
    bool stopRequested_ = false;
    bool wakePending_ = false; // Accept signalled the thread, which has not woken yet
    int drainMs_ = 0;

    // The publisher thread's own.
    mosquitto* client_ = nullptr;
    bool connected_ = false;
    bool lost_ = false;
    int offlineMid_ = -1;
    bool offlineAcked_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
    MqttStatus lastReported_;
    bool reportedOnce_ = false;
    bool droppingReported_ = false;
    bool causeKnown_ = false; // this connection's failure is told already (the first cause wins)

    // Readings fed from the store. The outbox and the cursor are the thread's; the rest is
    // under mutex_.
    std::unique_ptr<DeliveryOutbox> outbox_;
    std::function<bool()> storeTakesReadings_;
    std::int64_t storedCursor_ = 0;             // the last reading handed to the connection
    std::int64_t storedAckWritten_ = 0;         // the mark as last written to the store
    std::deque<StoredInFlight> storedInFlight_; // handed over, oldest first
    std::int64_t storedAcked_ = 0;              // every reading up to it acknowledged
    bool storedMore_ = true;                    // the store may hold readings not yet read
    std::chrono::steady_clock::time_point storeRetry_{};
    std::chrono::steady_clock::time_point lastAck_{};
};
