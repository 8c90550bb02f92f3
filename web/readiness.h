// Whether the monitor is ready to be relied on, for /readyz: the program decides (its scan's pass
// ends and its store), the web view only answers with it.
#pragma once

#include <functional>
#include <string>

struct Readiness {
    bool ready = false;
    std::string reason;               // why not, one line; empty when ready
    long long passes = 0;             // passes ended in this run
    double secondsSinceLastPass = -1; // -1 before the first pass end
    double limitSeconds = 0;          // three scan intervals
};

using ReadinessSource = std::function<Readiness()>;

// {"ready": true|false, "reason": "...", "passes": N, "seconds_since_last_pass": S,
//  "limit_seconds": L}
std::string ReadinessJson(const Readiness& readiness);
