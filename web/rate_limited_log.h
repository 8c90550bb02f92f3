// At most one line a minute on stderr for the server's complaints (bad requests, the library's
// own messages), so a client that sends garbage in a loop cannot fill the journal. The lines
// held back are counted and the count is said with the next line let through.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class RateLimitedLog {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Writer = std::function<void(const std::string&)>;
    static constexpr std::chrono::seconds kInterval{60};

    // By default the real clock and stderr ("tressel-sensor: http: LINE").
    explicit RateLimitedLog(Clock clock = {}, Writer writer = {});

    // Says `line` unless a line was said within the interval. Control bytes are escaped.
    void Say(const std::string& line);
    std::uint64_t HeldBack() const;

  private:
    mutable std::mutex mutex_;
    Clock clock_;
    Writer writer_;
    bool saidAny_ = false;
    std::chrono::steady_clock::time_point lastSaid_{};
    std::uint64_t heldBack_ = 0;
    std::uint64_t heldBackTotal_ = 0;
};
