// Who holds the web view's connections, so that no client can shut the others out. A connection
// waits for a request (its headers, and a body if one is sent) or is answered; one that waits
// longer than the request deadline is shut, and when the server or one client is at its bound a
// new connection takes the place of the one that has waited longest instead of being turned
// away. Connections being answered (an event stream, a long range of readings) are never shut
// here; a newcomer finding only those is turned away.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class ConnectionGuard {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Ends a connection's socket (the library then closes it), `why` a line for the log; called
    // with the guard's lock held, so a socket is never shut after it was closed and its number
    // given to another.
    using Shut = std::function<void(int fd, const std::string& why)>;

    struct Bounds {
        std::size_t connections = 128; // open at once
        std::size_t perClient = 96;    // open at once from one address
        std::chrono::milliseconds requestDeadline{10000};
    };

    ConnectionGuard(Bounds bounds, Shut shut, Clock clock = {});

    // A connection was accepted from `client` (its address). False when it was turned away (shut).
    bool Opened(const void* id, int fd, const std::string& client);
    // Its request is in: it is being answered.
    void Answering(const void* id);
    // Its answer is out: it waits for the next request (keep-alive).
    void Waiting(const void* id);
    void Closed(const void* id);
    // Shuts the connections that waited past the deadline; how many.
    std::size_t ShutOverdue();

    std::size_t OpenCount() const;
    std::uint64_t ShutCount() const;

  private:
    struct Entry {
        int fd = -1;
        std::string client;
        bool answering = false;
        bool shut = false;
        std::chrono::steady_clock::time_point since; // when it began to wait
    };
    void ShutLocked(Entry& entry, const std::string& why);
    // The oldest waiting connection (of `client` when not null) is shut; false when there is none.
    bool MakeRoomLocked(const std::string* client);

    Bounds bounds_;
    Shut shut_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<const void*, Entry> entries_;
    std::uint64_t shutCount_ = 0;
};
