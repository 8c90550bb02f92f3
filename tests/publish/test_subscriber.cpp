#include "test_subscriber.h"

#include <chrono>
#include <mosquitto.h>
#include <regex>

TestSubscriber::TestSubscriber(std::string clientId) : clientId_(std::move(clientId)) {
    mosquitto_lib_init();
    // An empty id is passed as null together with a clean session, the only combination in which
    // libmosquitto makes up an id itself. `this` comes back as `self` in the callbacks.
    client_ =
        mosquitto_new(clientId_.empty() ? nullptr : clientId_.c_str(), clientId_.empty(), this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &TestSubscriber::OnConnect);
    mosquitto_subscribe_callback_set(client_, &TestSubscriber::OnSubscribe);
    mosquitto_message_callback_set(client_, &TestSubscriber::OnMessage);
    // The delay stays at one second between attempts, with no exponential growth, so a test that
    // restarts its broker is not kept waiting.
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
}

TestSubscriber::~TestSubscriber() {
    // The network thread has to end before the client is destroyed, and before the members its
    // callbacks use go away.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

bool TestSubscriber::Subscribe(int port, const std::string& pattern, int timeoutMs) {
    // Set before the network thread starts, because OnConnect reads it there without the lock.
    pattern_ = pattern;
    if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers an acknowledgement that arrived before the wait began.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return subscribed_; });
}

void TestSubscriber::OnConnect(mosquitto* client, void* self, int result) {
    auto* subscriber = static_cast<TestSubscriber*>(self);
    if (result == 0) {
        // Subscribing here rather than in Subscribe repeats it after every reconnect, which a
        // clean session needs because the broker has forgotten it.
        mosquitto_subscribe(client, nullptr, subscriber->pattern_.c_str(), 1);
    }
}

void TestSubscriber::OnSubscribe(mosquitto* client, void* self, int mid, int count,
                                 const int* granted) {
    (void)client, (void)mid, (void)count, (void)granted;
    auto* subscriber = static_cast<TestSubscriber*>(self);
    std::lock_guard<std::mutex> lock(subscriber->mutex_);
    subscriber->subscribed_ = true;
    subscriber->changed_.notify_all();
}

void TestSubscriber::OnMessage(mosquitto* client, void* self,
                               const struct mosquitto_message* message) {
    (void)client;
    auto* subscriber = static_cast<TestSubscriber*>(self);
    std::lock_guard<std::mutex> lock(subscriber->mutex_);
    // The library frees the message after the callback, so topic and payload are copied. Using the
    // length keeps zero bytes inside a payload.
    subscriber->messages_.push_back({message->topic,
                                     std::string(static_cast<const char*>(message->payload),
                                                 static_cast<std::size_t>(message->payloadlen)),
                                     message->retain});
    subscriber->changed_.notify_all();
}

bool TestSubscriber::WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                             int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // `done` runs with the mutex held, so it must look only at its argument: calling Messages,
    // Count or On from it would deadlock.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return done(messages_); });
}

std::vector<ReceivedMessage> TestSubscriber::Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::size_t TestSubscriber::Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.size();
}

std::vector<ReceivedMessage> TestSubscriber::On(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ReceivedMessage> found;
    for (const ReceivedMessage& message : messages_) {
        if (message.topic == topic) {
            found.push_back(message);
        }
    }
    return found;
}

std::string TextField(const std::string& json, const std::string& name) {
    const std::regex pattern("\"" + name + "\":\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "?";
}
