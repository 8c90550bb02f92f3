/*
 * Starts a monitor under its own id, then reduces both what it printed and what a subscriber
 * received to the same "time sensor" strings, so the two sides can be matched as plain text.
 * CompareReadings counts equal strings on each side, so the order of arrival plays no part.
 */
#include "monitor_fleet.h"

#include <filesystem>
#include <map>
#include <sstream>

MonitorProcess::MonitorProcess(const std::string& program, const std::string& id,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& settings)
    : monitorId(id), folder(std::make_unique<ScratchFolder>()) {
    std::filesystem::create_directories(folder->File("config/tressel"));
    // Written before the child is started below, so the configuration is in place when the program
    // looks for it. The id is pasted in unescaped and must hold no quote or backslash.
    folder->Write("config/tressel/tressel.toml",
                  "[mqtt]\nmonitor_id = \"" + id + "\"\nclient_id = \"" + id + "\"\n");
    std::vector<std::string> environment = settings;
    environment.push_back("XDG_CONFIG_HOME=" + folder->File("config"));
    child = std::make_unique<ChildProcess>(program, InFolder(*folder, args, environment));
}

std::vector<std::string> PrintedReadings(const std::string& stdoutText) {
    std::vector<std::string> readings;
    for (const std::string& line : Lines(stdoutText)) {
        std::istringstream fields(line);
        std::string time, sensor;
        // A line with fewer than two words gives no reading; words after the second are ignored.
        if (fields >> time >> sensor) {
            readings.push_back(time + " " + sensor);
        }
    }
    return readings;
}

namespace {

std::string StringField(const std::string& json, const std::string& name) {
    // Matches compact JSON only, with no space around the colon. A missing field yields "?", so
    // the message still counts and shows up as a mismatch.
    const std::string key = "\"" + name + "\":\"";
    const std::size_t start = json.find(key);
    if (start == std::string::npos) {
        return "?";
    }
    const std::size_t from = start + key.size();
    return json.substr(from, json.find('"', from) - from);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::vector<std::string> PublishedReadings(const std::vector<ReceivedMessage>& messages,
                                           const std::string& monitorId) {
    // The closing slash keeps "m1" from also taking the topics of "m10".
    const std::string prefix = "tressel/" + monitorId + "/";
    std::vector<std::string> readings;
    for (const ReceivedMessage& message : messages) {
        // (An empty payload clears a former key's retained state: no reading.)
        if (message.topic.compare(0, prefix.size(), prefix) == 0 && !message.payload.empty() &&
            EndsWith(message.topic, "/state")) {
            readings.push_back(StringField(message.payload, "time") + " " +
                               StringField(message.payload, "sensor"));
        }
    }
    return readings;
}

ReadingTally CompareReadings(const std::vector<std::string>& printed,
                             const std::vector<std::string>& published) {
    std::map<std::string, int> seen;
    for (const std::string& reading : published) {
        ++seen[reading];
    }
    ReadingTally tally;
    tally.printed = printed.size();
    std::map<std::string, int> expected;
    for (const std::string& reading : printed) {
        ++expected[reading];
    }
    // Printed twice and received three times adds 1 to duplicates; received once adds 1 to
    // missing.
    for (const auto& [reading, count] : expected) {
        const auto found = seen.find(reading);
        const int got = found == seen.end() ? 0 : found->second;
        if (got < count) {
            tally.missing += static_cast<std::size_t>(count - got);
        } else {
            tally.duplicates += static_cast<std::size_t>(got - count);
        }
    }
    // Strings that were never printed count here with all their copies, not as duplicates: two
    // copies add 2.
    for (const auto& [reading, count] : seen) {
        if (expected.find(reading) == expected.end()) {
            tally.unexpected += static_cast<std::size_t>(count);
        }
    }
    return tally;
}
