// What a pusher sends: how a batch of stored readings becomes a request body, and the request's
// headers. One row per protocol (remote_write_payload.h, line_protocol.h).
#pragma once

#include "history/delivery_pending.h"

#include <cstddef>
#include <string>
#include <vector>

struct PushFormat {
    const char* output;     // "remote_write", "influx": its status lines and delivery mark
    const char* title;      // "remote write", "InfluxDB": the start of its status line
    const char* authScheme; // the word before a token in Authorization
    std::vector<std::string> headers;
    // The body for `readings`; `samples` gets how many samples or points it holds (a batch of
    // none is not posted).
    std::string (*encode)(const std::vector<StoredReading>& readings, std::size_t* samples);
};
