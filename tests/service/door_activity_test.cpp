// The demo's door: its activity latch shows YES after each time the door opened or closed, over
// 200 passes of the real program on the virtual clock.
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kDemoNetwork = std::string(TRESSEL_SOURCE_DIR) + "/examples/demo/network.toml";
constexpr const char* kDoorSwitch = "7C000000002F48A3";

// Milliseconds since the virtual clock's start, 2024-03-01 08:00:00 (the network's time 0).
long long NetworkMs(const std::string& time) {
    int day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (std::sscanf(time.c_str(), "2024-03-%dT%d:%d:%d.%dZ", &day, &hour, &minute, &second, &ms) !=
        5) {
        return -1;
    }
    return ((((day - 1) * 24LL + hour - 8) * 60 + minute) * 60 + second) * 1000 + ms;
}

// The door's schedule from the demo network file: the moments (ms in one period) where its
// level steps, and the period.
struct DoorSchedule {
    std::vector<long long> steps;
    long long periodMs = 0;
};

DoorSchedule ReadDoorSchedule() {
    const std::string text = ReadWholeFile(kDemoNetwork);
    std::smatch match;
    const std::regex input0(R"(input0 = \{ points = \[(.*)\], repeat = (\d+) \})");
    DoorSchedule schedule;
    if (!std::regex_search(text, match, input0)) {
        return schedule;
    }
    schedule.periodMs = std::stoll(match[2]) * 1000;
    const std::string points = match[1];
    const std::regex point(R"(\[(\d+), ([01])\])");
    int level = -1;
    for (std::sregex_iterator it(points.begin(), points.end(), point), end; it != end; ++it) {
        const int next = std::stoi((*it)[2]);
        if (level >= 0 && next != level) {
            schedule.steps.push_back(std::stoll((*it)[1]) * 1000);
        }
        level = next;
    }
    return schedule;
}

TEST(DemoDoor, ActivityShowsYesWithinAPassOfEachDoorChangeAndNoOtherwise) {
    const DoorSchedule door = ReadDoorSchedule();
    ASSERT_EQ(door.steps.size(), 2u) << "the door opens and closes once a period";

    ScratchFolder folder;
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--passes", "200", "--no-history"}, folder, kVirtualClock);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;

    // Each activity reading of the door's switch: when, and whether channel 0 (the door) is YES.
    struct Activity {
        long long ms;
        bool door;
    };
    std::vector<Activity> readings;
    // The level readings of the same switch: a level read clears the latches too, so a change
    // between an activity reading and the level reading after it is never shown as activity.
    std::vector<long long> levelReads;
    for (const std::string& line : Lines(run.out)) {
        std::istringstream fields(line);
        std::string time, key, kind, value;
        fields >> time >> key >> kind >> value;
        if (kind == "activity" && key.find(kDoorSwitch) != std::string::npos) {
            ASSERT_EQ(value.rfind("channel0=", 0), 0u) << line;
            readings.push_back({NetworkMs(time), value[9] == '1'});
        } else if (kind == "level" && key.find(kDoorSwitch) != std::string::npos) {
            levelReads.push_back(NetworkMs(time));
        }
    }
    const auto clearedByALevelRead = [&](long long change) {
        for (const Activity& activity : readings) {
            for (const long long level : levelReads) {
                if (activity.ms < change && change <= level && level - activity.ms < 1000) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_EQ(readings.size(), 200u);
    const long long end = readings.back().ms;
    ASSERT_GT(end, 3 * door.periodMs) << "the run sees several openings";

    // The door changes at these moments.
    std::vector<long long> changes;
    for (long long start = 0; start < end; start += door.periodMs) {
        for (const long long step : door.steps) {
            if (start + step < end) {
                changes.push_back(start + step);
            }
        }
    }
    // YES in the first or second activity reading after each change that has two after it...
    const long long lastChecked = readings[readings.size() - 2].ms;
    for (const long long change : changes) {
        if (change >= lastChecked || clearedByALevelRead(change)) {
            continue;
        }
        SCOPED_TRACE("door change at " + std::to_string(change) + " ms");
        std::size_t next = 0;
        while (next < readings.size() && readings[next].ms <= change) {
            ++next;
        }
        ASSERT_LT(next + 1, readings.size());
        EXPECT_TRUE(readings[next].door || readings[next + 1].door);
    }
    // ... and NO in a reading with no change in the two passes before it.
    for (std::size_t i = 2; i < readings.size(); ++i) {
        bool changed = false;
        for (const long long change : changes) {
            changed = changed || (change > readings[i - 2].ms && change <= readings[i].ms);
        }
        if (!changed) {
            EXPECT_FALSE(readings[i].door) << "YES at " << readings[i].ms << " ms";
        }
    }
}

} // namespace
