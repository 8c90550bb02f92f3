/*
 * Both logs decide under their mutex what may be said and call the writer only after releasing it,
 * so a slow writer does not hold the lock and one that logs again does not deadlock. The first log
 * keeps a single interval for all its lines; the second keeps one per condition and collects ended
 * intervals through a shared helper. No timer runs: held-back counts come out only on a later call
 * or at destruction.
 */
#include "core/rate_limited_log.h"

#include "core/control_escapes.h"

#include <algorithm>
#include <cstdio>
#include <utility>

RateLimitedLog::RateLimitedLog(Clock clock, Writer writer)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      writer_(writer ? std::move(writer) : Writer([](const std::string& line) {
          std::fprintf(stderr, "tressel-sensor: http: %s\n", line.c_str());
      })) {}

void RateLimitedLog::Say(const std::string& line) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        // The flag lets the first line through whatever the clock's starting value. With lines at
        // 0, 10, 20 and 60 s, the middle two are counted and the last is said with "(2 more held
        // back)", since exactly 60 s is no longer within the interval.
        if (saidAny_ && now - lastSaid_ < kInterval) {
            ++heldBack_;
            ++heldBackTotal_;
            return;
        }
        saidAny_ = true;
        lastSaid_ = now;
        for (const char c : line) {
            // Where char is signed, bytes from 0x80 up would be negative and pass for control
            // bytes; the cast leaves UTF-8 text intact.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                text += escaped;
            } else {
                text += c;
            }
        }
        if (heldBack_ > 0) {
            text += " (" + std::to_string(heldBack_) + " more held back)";
            heldBack_ = 0;
        }
    }
    writer_(text);
}

std::uint64_t RateLimitedLog::HeldBack() const {
    std::lock_guard lock(mutex_);
    return heldBackTotal_;
}

// Unlike the clock, the writer has no fallback, so the caller must give a callable one.
ConditionLog::ConditionLog(Writer writer, Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      writer_(std::move(writer)) {}

ConditionLog::~ConditionLog() {
    // Takes no lock, so no other thread may still be using the log.
    std::vector<std::string> lines;
    Due(clock_(), true, &lines);
    for (const std::string& line : lines) {
        writer_(line);
    }
}

// The caller holds the mutex, except in the destructor. A count said here starts a new interval
// for its condition.
void ConditionLog::Due(std::chrono::steady_clock::time_point now, bool all,
                       std::vector<std::string>* out) {
    std::vector<std::pair<std::uint64_t, std::string>> due;
    for (auto& [key, condition] : conditions_) {
        if (condition.heldBack > 0 && (all || now - condition.since >= kInterval)) {
            due.emplace_back(condition.order, core::EscapeControlCharacters(condition.latest) +
                                                  " (" + std::to_string(condition.heldBack) +
                                                  " more in the last minute)");
            condition.heldBack = 0;
            condition.since = now;
        }
    }
    // The map iterates by key; sorting on the unique order number restores arrival order.
    std::sort(due.begin(), due.end());
    for (auto& [order, line] : due) {
        out->push_back(std::move(line));
    }
}

void ConditionLog::Flush() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        Due(clock_(), false, &lines);
    }
    for (const std::string& line : lines) {
        writer_(line);
    }
}

void ConditionLog::Say(const std::string& condition, const std::string& line) {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        // Must come before the lookup, or the reset below would drop an unsaid count. Lines at 0,
        // 10 and 65 s: the third call says the 10 s text with "(1 more in the last minute)",
        // restarts the interval at 65 s and so holds its own line back.
        Due(now, false, &lines);
        const auto known = conditions_.find(condition);
        if (known != conditions_.end() && now - known->second.since < kInterval) {
            ++known->second.heldBack;
            known->second.latest = line;
            known->second.order = ++held_;
        } else {
            conditions_[condition] = Condition{now, 0, {}};
            lines.push_back(core::EscapeControlCharacters(line));
        }
    }
    for (const std::string& text : lines) {
        writer_(text);
    }
}
