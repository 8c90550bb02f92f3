/*
 * Fans each published event out to a queue per client, which the client's connection empties
 * through Read. One mutex guards the list, the queues and the flags, while the two counters are
 * atomic so that they can be read without it. A reader can block in Read on the condition variable
 * or poll the client's eventfd, so whatever ends a wait has to signal both. A client belongs to
 * its connection from Open until Close, and being dropped or stopped does not free it.
 */
#include "web/event_stream.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

void Wake(const EventStream::Client& client) {
    if (client.wake >= 0) {
        eventfd_write(client.wake, 1);
    }
}

} // namespace

EventStream::~EventStream() {
    Stop();
}

// The pointer returned stays good while other clients come and go, since the list holds each
// client by unique_ptr. Dropped clients count towards `bound` until they are closed.
EventStream::Client* EventStream::Open(std::size_t bound) {
    // The first bytes go out at once, so the client sees the stream open before any event.
    static const auto kRetry = std::make_shared<const std::string>("retry: 3000\n\n");
    std::lock_guard lock(mutex_);
    if (clients_.size() >= bound) {
        return nullptr;
    }
    clients_.push_back(std::make_unique<Client>());
    // The counter starts at 1 because Publish signals only when it finds the queue empty, and the
    // retry line already fills it.
    clients_.back()->wake = eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC); // readable: the retry line
    clients_.back()->queue.push_back(kRetry);
    clients_.back()->queuedBytes = kRetry->size();
    clientCount_.store(clients_.size(), std::memory_order_relaxed);
    return clients_.back().get();
}

// The connection must be done with Read and the descriptor by now, as the client is freed here.
// Null is accepted and removes nothing.
void EventStream::Close(Client* client) {
    std::lock_guard lock(mutex_);
    // Closed under the lock, so Publish and Stop cannot write to a descriptor number that has
    // since been reused.
    if (client != nullptr && client->wake >= 0) {
        close(client->wake);
    }
    clients_.remove_if([client](const std::unique_ptr<Client>& c) { return c.get() == client; });
    clientCount_.store(clients_.size(), std::memory_order_relaxed);
}

// The text is built once, before locking, and all queues share that one string.
void EventStream::Publish(const char* name, const std::string& data) {
    auto text = std::make_shared<const std::string>(std::string("event: ") + name +
                                                    "\ndata: " + data + "\n\n");
    {
        std::lock_guard lock(mutex_);
        for (const auto& client : clients_) {
            if (client->dropped) {
                continue;
            }
            // With a bound of 1048576 bytes, a queue of 1048500 and an event of 100 make 1048600,
            // so the client is dropped. A single event larger than the bound drops even a client
            // whose queue is empty.
            if (client->queuedBytes + text->size() > clientBoundBytes_) {
                // It stopped reading: drop it rather than hold the scan's events without end.
                client->dropped = true;
                client->queue.clear();
                client->queuedBytes = 0;
                dropped_.fetch_add(1, std::memory_order_relaxed);
                Wake(*client);
                continue;
            }
            // Signalling before the push is fine: the reader needs the mutex to look at the queue,
            // and by then the event is in it.
            if (client->queue.empty()) {
                Wake(*client);
            }
            client->queue.push_back(text);
            client->queuedBytes += text->size();
        }
    }
    // All clients wait on the same condition variable, so waking just one thread could wake the
    // wrong one.
    ready_.notify_all();
}

long EventStream::Read(Client* client, char* out, std::size_t max, int waitMs) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, std::chrono::milliseconds(waitMs),
                    [&] { return stopped_ || client->dropped || !client->queue.empty(); });
    if (client->dropped) {
        return -1;
    }
    // Events still queued when the stream stops are not delivered.
    if (stopped_) {
        return -2;
    }
    std::size_t written = 0;
    // Events may be split between calls. With `max` 10 and a front event of 25 bytes, two calls
    // take 10 each, and the third takes the last 5 and up to 5 of the next event.
    while (written < max && !client->queue.empty()) {
        const std::string& front = *client->queue.front();
        const std::size_t n = std::min(max - written, front.size() - client->offset);
        std::memcpy(out + written, front.data() + client->offset, n);
        written += n;
        client->offset += n;
        if (client->offset == front.size()) {
            // A partly written event counts in full until its last byte is out.
            client->queuedBytes -= front.size();
            client->queue.pop_front();
            client->offset = 0;
        }
    }
    return static_cast<long>(written);
}

void EventStream::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (const auto& client : clients_) {
            Wake(*client);
        }
    }
    ready_.notify_all();
}

// Needs no lock, because `wake` is set before Open hands the client out and does not change
// afterwards.
int EventStream::WakeFd(const Client* client) {
    return client->wake;
}
