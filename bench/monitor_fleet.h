// Headless tressel-sensor processes for the publishing benchmarks: each on a simulated network
// of its own (its own runtime folder for the port lock, its own configuration with its monitor
// id), and what a subscriber saw of their readings compared with what they printed.
#pragma once

#include "tests/publish/test_subscriber.h"
#include "tests/service/service_process.h"

#include <memory>
#include <string>
#include <vector>

// One monitor process and its scratch folder (working directory, XDG_RUNTIME_DIR,
// XDG_CONFIG_HOME with an [mqtt] table naming `monitorId`).
struct MonitorProcess {
    MonitorProcess(const std::string& program, const std::string& monitorId,
                   const std::vector<std::string>& args, const std::vector<std::string>& settings);
    std::string monitorId;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<ChildProcess> child;
};

// "time sensor" of every reading line a monitor printed on stdout.
std::vector<std::string> PrintedReadings(const std::string& stdoutText);

// "time sensor" of every state message of `monitorId` the subscriber got, duplicates included,
// in the order received.
std::vector<std::string> PublishedReadings(const std::vector<ReceivedMessage>& messages,
                                           const std::string& monitorId);

struct ReadingTally {
    std::size_t printed = 0;
    std::size_t missing = 0;    // printed, never published
    std::size_t duplicates = 0; // published more than once (QoS 1 allows it)
    std::size_t unexpected = 0; // published, never printed
};

// Compares one monitor's printed readings with what arrived for it.
ReadingTally CompareReadings(const std::vector<std::string>& printed,
                             const std::vector<std::string>& published);
