// The server-sent event stream: what the scan publishes is queued for each connected client and
// written by that client's own connection thread, so the scan never waits on a socket. A client
// that falls a bound behind (it stopped reading) is dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class EventStream {
  public:
    struct Client;

    explicit EventStream(std::size_t clientBoundBytes = 1 << 20)
        : clientBoundBytes_(clientBoundBytes) {}
    ~EventStream();

    // A new client; it gets every event published from now on. Null when `bound` clients are
    // open already.
    Client* Open(std::size_t bound = static_cast<std::size_t>(-1));
    // Forgets the client (its connection ended).
    void Close(Client* client);
    // A descriptor that turns readable when the client has something to read (or was dropped,
    // or the stream stopped), to wait on beside its socket; -1 if none could be made.
    static int WakeFd(const Client* client);
    bool HasClients() const { return clientCount_.load(std::memory_order_relaxed) > 0; }
    std::size_t ClientCount() const { return clientCount_.load(std::memory_order_relaxed); }
    std::size_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }

    // One event "event: NAME\ndata: DATA\n\n"; `data` is one line (JSON).
    void Publish(const char* name, const std::string& data);

    // What a client's connection writes next, at most `max` bytes into `out`: waits up to
    // `waitMs` for an event; 0 when none came. -1 when the client was dropped, -2 when the
    // stream stopped.
    long Read(Client* client, char* out, std::size_t max, int waitMs);

    // Ends every client's stream (at server stop).
    void Stop();

  private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::list<std::unique_ptr<Client>> clients_;
    std::size_t clientBoundBytes_;
    bool stopped_ = false;
    std::atomic<std::size_t> clientCount_{0};
    std::atomic<std::size_t> dropped_{0};
};

struct EventStream::Client {
    std::deque<std::shared_ptr<const std::string>> queue;
    std::size_t offset = 0; // into queue.front()
    std::size_t queuedBytes = 0;
    bool dropped = false;
    int wake = -1; // an eventfd, written when the queue stops being empty
};
