/*
 * Keeps one entry per connection, keyed by the id its owner passes, and decides under one mutex
 * which connections to shut. An entry starts out waiting, and Answering and Waiting switch it back
 * and forth. Being shut is final: the entry stops counting towards the bounds at once but stays in
 * the map until Closed erases it. ShutOverdue does its work only when called, so the deadline is
 * as exact as the calls are frequent.
 */
#include "web/connection_guard.h"

ConnectionGuard::ConnectionGuard(Bounds bounds, Shut shut, Clock clock)
    : bounds_(bounds), shut_(std::move(shut)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

// Needs mutex_ held and an entry not yet shut, or the shut would be counted twice. The callback
// runs under that lock, so it must not call back into the guard, whose mutex is not recursive.
void ConnectionGuard::ShutLocked(Entry& entry, const std::string& why) {
    entry.shut = true;
    ++shutCount_;
    if (entry.fd >= 0) {
        shut_(entry.fd, "a connection from " + entry.client + " closed: " + why);
    }
}

// Looks through all entries for the earliest `since`. The caller holds mutex_ and has not yet
// added the newcomer, so the newcomer cannot be picked.
bool ConnectionGuard::MakeRoomLocked(const std::string* client) {
    Entry* oldest = nullptr;
    for (auto& [id, entry] : entries_) {
        if (entry.shut || entry.answering || (client != nullptr && entry.client != *client)) {
            continue;
        }
        if (oldest == nullptr || entry.since < oldest->since) {
            oldest = &entry;
        }
    }
    if (oldest == nullptr) {
        return false;
    }
    ShutLocked(*oldest, "its request was not in, and a new connection needed its place");
    return true;
}

bool ConnectionGuard::Opened(const void* id, int fd, const std::string& client) {
    std::lock_guard lock(mutex_);
    std::size_t open = 0, fromClient = 0;
    for (const auto& [other, entry] : entries_) {
        if (!entry.shut) {
            ++open;
            fromClient += entry.client == client ? 1 : 0;
        }
    }
    bool room = true;
    // The client's own bound comes first, so a client at its limit gives up one of its own
    // connections. With 128 open and 96 of them its own, shutting one leaves 127, and the check
    // below costs nobody else a place.
    if (fromClient >= bounds_.perClient) {
        room = MakeRoomLocked(&client);
        open -= room ? 1 : 0;
    }
    if (room && open >= bounds_.connections) {
        room = MakeRoomLocked(nullptr);
    }
    // A connection that is turned away gets an entry too, because ShutLocked needs its descriptor
    // and address.
    Entry& entry = entries_[id];
    entry = Entry{.fd = fd, .client = client, .since = clock_()};
    if (!room) {
        ShutLocked(entry, "turned away, all the connections it may have are being answered");
    }
    return room;
}

void ConnectionGuard::Answering(const void* id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found != entries_.end()) {
        found->second.answering = true;
    }
}

void ConnectionGuard::Waiting(const void* id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found != entries_.end()) {
        found->second.answering = false;
        // The deadline starts afresh after each answer, so time spent answering does not count
        // against the next request.
        found->second.since = clock_();
    }
}

void ConnectionGuard::Closed(const void* id) {
    std::lock_guard lock(mutex_);
    entries_.erase(id);
}

std::size_t ConnectionGuard::ShutOverdue() {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    std::size_t shut = 0;
    for (auto& [id, entry] : entries_) {
        // With a deadline of 10000 ms, a connection that has waited exactly that long is kept
        // until a later call.
        if (!entry.shut && !entry.answering && now - entry.since > bounds_.requestDeadline) {
            ShutLocked(entry, "its request was not in within " +
                                  std::to_string(bounds_.requestDeadline.count()) + " ms");
            ++shut;
        }
    }
    return shut;
}

std::size_t ConnectionGuard::OpenCount() const {
    std::lock_guard lock(mutex_);
    std::size_t open = 0;
    for (const auto& [id, entry] : entries_) {
        open += entry.shut ? 0 : 1;
    }
    return open;
}

std::uint64_t ConnectionGuard::ShutCount() const {
    std::lock_guard lock(mutex_);
    return shutCount_;
}
