// Lines that cannot fill the journal however often their cause repeats.
//
// RateLimitedLog: at most one line a minute on stderr for the web server's complaints (bad
// requests, the library's own messages), so a client that sends garbage in a loop cannot fill the
// journal. The lines held back are counted and the count is said with the next line let through.
//
// ConditionLog: the same for the history store's and the publisher's conditions, each condition
// (a key the caller names) on its own: its first line is said at once, and what repeats within
// the minute after is one line at the minute's end, the latest text with "(N more in the last
// minute)". A condition that stops repeating is quiet; another condition is said at once. Counts
// said together come in the order their latest lines came.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

class ConditionLog {
  public:
    using Clock = RateLimitedLog::Clock;
    using Writer = RateLimitedLog::Writer;
    static constexpr std::chrono::seconds kInterval{60};

    // `writer` gets each line (control bytes escaped); by default the real clock.
    explicit ConditionLog(Writer writer, Clock clock = {});
    // Says the count of what is still held back.
    ~ConditionLog();
    ConditionLog(const ConditionLog&) = delete;
    ConditionLog& operator=(const ConditionLog&) = delete;

    // Says `line` for `condition`, or counts it when the condition was said within the interval.
    void Say(const std::string& condition, const std::string& line);
    // Says the counts of conditions whose interval has ended (also done by every Say).
    void Flush();

  private:
    struct Condition {
        std::chrono::steady_clock::time_point since; // when its last line was said
        std::uint64_t heldBack = 0;
        std::string latest;      // the latest text held back
        std::uint64_t order = 0; // when it was held back, among all conditions
    };
    // The lines to say, made under the lock; said after it.
    void Due(std::chrono::steady_clock::time_point now, bool all, std::vector<std::string>* out);

    std::mutex mutex_;
    Clock clock_;
    Writer writer_;
    std::map<std::string, Condition> conditions_;
    std::uint64_t held_ = 0;
};
