// The query of /api/readings: sensor=KEY (one or more), from=T, to=T (the history tool's time
// forms, at most once each) and step=S (whole seconds), read from the request's parameters.
#pragma once

#include "history/history_reader.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A request's query parameters, name and value, in the order sent.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

struct ReadingsQuery {
    ReadingFilter filter;
    std::int64_t stepMs = 0; // 0: every reading, else buckets of this length
};

inline constexpr std::int64_t kLongestStepSeconds = 366LL * 86400;

// False with the reason the answer is refused (400); `nowMs` for the relative times.
bool ParseReadingsQuery(const QueryParameters& parameters, std::int64_t nowMs, ReadingsQuery* query,
                        std::string* error);
