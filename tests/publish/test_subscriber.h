// A subscriber for tests: a libmosquitto client of its own that records every message it gets.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

// The text field `name` of a payload's JSON object ("?" when it has none): enough for the
// readings' flat state payloads.
std::string TextField(const std::string& json, const std::string& name);

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class TestSubscriber {
  public:
    // `clientId` empty: a clean session; otherwise a lasting session the broker keeps (and
    // queues for) while this subscriber is away.
    explicit TestSubscriber(std::string clientId = "");
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    // Connects to 127.0.0.1:`port`, subscribes to `pattern` at QoS 1 and waits for the broker's
    // acknowledgement (bounded). Reconnects by itself if the broker goes away.
    bool Subscribe(int port, const std::string& pattern, int timeoutMs = 5000);

    // Waits up to `timeoutMs` until `done` holds over the messages received so far.
    bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                 int timeoutMs);
    std::vector<ReceivedMessage> Messages();
    // How many messages so far; a poll that, unlike WaitFor, wakes nobody per message.
    std::size_t Count();
    // Messages on `topic` so far, in order.
    std::vector<ReceivedMessage> On(const std::string& topic);

  private:
    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnSubscribe(mosquitto* client, void* self, int mid, int count, const int* granted);
    static void OnMessage(mosquitto* client, void* self, const struct mosquitto_message* message);

    std::string clientId_;
    std::string pattern_;
    mosquitto* client_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool subscribed_ = false;
    std::vector<ReceivedMessage> messages_;
};
