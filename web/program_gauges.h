// Figures of the rest of the program that /metrics shows beside the readings: the history store's
// write errors, held and lost readings, and the publisher's queue. The program hands the web view a
// function that gathers them; it is called from the server's threads, so what it reads must be
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A pusher to a time-series store (push/store_pusher.h), by its output's name.
struct PushGauges {
    std::string output; // "remote_write", "influx"
    std::size_t queued = 0;
    std::uint64_t sentBatches = 0;
    std::uint64_t failedBatches = 0;
    std::int64_t lastSuccessMs = 0;    // 0 before the first
    std::uint64_t skippedReadings = 0; // in the refused batches
    std::string state = {};            // "delivering", "retrying: ...", as its status line says
    std::string line = {};             // its whole status line (the URL holds no secret)
};

struct ProgramGauges {
    bool history = false; // a history store is in use
    std::int64_t historyWriteErrors = 0;
    std::size_t historyHeldReadings = 0;  // waiting to be written (a full disk, a busy file)
    std::int64_t historyLostReadings = 0; // given up
    bool mqtt = false;                    // a publisher is in use
    std::size_t mqttQueued = 0;
    std::uint64_t mqttDropped = 0;
    std::vector<PushGauges> pushers = {}; // those started
};

using ProgramGaugesSource = std::function<ProgramGauges()>;
