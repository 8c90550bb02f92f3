/*
 * Lets one line through per interval and only counts the others, whose text is lost.
 */
#include "web/rate_limited_log.h"

#include <cstdio>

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
        // With lines at 0, 10, 59 and 60 seconds, the first is written, the next two are counted,
        // and the fourth goes out with "(2 more held back)".
        if (saidAny_ && now - lastSaid_ < kInterval) {
            ++heldBack_;
            ++heldBackTotal_;
            return;
        }
        saidAny_ = true;
        lastSaid_ = now;
        for (const char c : line) {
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
    // Runs after the lock is released, so a slow writer does not hold up other threads that call
    // Say.
    writer_(text);
}

std::uint64_t RateLimitedLog::HeldBack() const {
    std::lock_guard lock(mutex_);
    return heldBackTotal_;
}
