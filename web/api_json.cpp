/*
 * Builds each JSON answer as one string, appended piece by piece from the snapshot or gauges the
 * caller passes in. Nothing is kept between calls, so an answer is only as fresh as its argument.
 * Nested readings and alarm events come ready-made from WebReadingJson and AlarmEventJson; the
 * code here adds the structure around them. A comma goes before an element, not after it, so an
 * empty list comes out as [].
 */
#include "web/api_json.h"

#include "readings/export_format.h"
#include "readings/reading_line.h"
#include "web/web_reading_json.h"

#include <algorithm>

std::string SensorsJson(const WebSnapshotView& view, std::int64_t nowMs) {
    std::string out = "{\"time_ms\":" + std::to_string(nowMs) + ",\"sensors\":[";
    // In the order they were first read, so the page's groups follow the tags' walk order.
    std::vector<const SensorState*> ordered;
    // The loop variable must stay a reference: the pointers kept have to point into view.sensors,
    // which is not changed while they are in use.
    for (const SensorState& state : view.sensors) {
        ordered.push_back(&state);
    }
    // Orders 2, 0, 1 come out as 0, 1, 2. Sensors with an equal order keep their places from the
    // view.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const SensorState* a, const SensorState* b) { return a->order < b->order; });
    bool first = true;
    for (const SensorState* sensor : ordered) {
        const SensorState& state = *sensor;
        out += first ? "\n" : ",\n";
        first = false;
        out += "{\"last\":" + WebReadingJson(state.last) + ",\"last_good_time_ms\":" +
               (state.everGood ? std::to_string(state.lastGoodMs) : "null") + ",\"alarms\":[";
        // Alarms of other sensors are skipped, so the loop's position cannot tell whether a comma
        // is due; this flag can.
        bool firstAlarm = true;
        for (const ActiveAlarm& alarm : view.activeAlarms) {
            if (alarm.raised.sensorKey == state.last.sensorKey) {
                out += (firstAlarm ? "" : ",") +
                       JsonString(AlarmConditionName(alarm.raised.condition));
                firstAlarm = false;
            }
        }
        out += "]}";
    }
    return out + "]}\n";
}

std::string AlarmsJson(const WebSnapshotView& view) {
    std::string out = "{\"active\":[";
    for (std::size_t i = 0; i < view.activeAlarms.size(); ++i) {
        out += (i > 0 ? "," : "") + AlarmEventJson(view.activeAlarms[i].raised);
    }
    out += "],\"recent\":[";
    for (std::size_t i = 0; i < view.recentAlarms.size(); ++i) {
        out += (i > 0 ? "," : "") + AlarmEventJson(view.recentAlarms[i]);
    }
    return out + "]}\n";
}

std::string OutputsJson(const ProgramGauges& gauges) {
    std::string out = "{\"outputs\":[";
    bool first = true;
    for (const PushGauges& push : gauges.pushers) {
        out += first ? "\n" : ",\n";
        first = false;
        // A lastSuccessMs of 0 is written as null, so a reader does not take it for a time in
        // 1970.
        out += "{\"output\":" + JsonString(push.output) + ",\"state\":" + JsonString(push.state) +
               ",\"line\":" + JsonString(push.line) + ",\"queued\":" + std::to_string(push.queued) +
               ",\"sent_batches\":" + std::to_string(push.sentBatches) +
               ",\"failed_batches\":" + std::to_string(push.failedBatches) +
               ",\"skipped_readings\":" + std::to_string(push.skippedReadings) +
               ",\"last_success_ms\":" +
               (push.lastSuccessMs != 0 ? std::to_string(push.lastSuccessMs) : "null") + "}";
    }
    return out + "]}\n";
}

std::string HealthJson(const WebSnapshotView& view, bool* healthy) {
    const char* scan = "starting";
    if (view.passes > 0) {
        // A last pass of 10 s gives a limit of 60 s, one of 40 s gives 120 s. A scan exactly at
        // the limit still counts as running.
        const double limit = std::max(kStallSeconds, 3 * view.lastPassSeconds);
        scan = view.secondsSinceLastPass > limit ? "stalled" : "running";
    }
    *healthy = std::string(scan) == "running";
    std::string out =
        std::string("{\"scan\":\"") + scan + "\",\"passes\":" + std::to_string(view.passes);
    // Until a pass has ended there is no end time to give, so both fields are left out.
    if (view.passes > 0) {
        out += ",\"last_pass\":" + JsonString(FormatUtcTime(view.lastPassEndMs)) +
               ",\"seconds_since_last_pass\":" + FormatReadingNumber(view.secondsSinceLastPass);
    }
    return out + "}\n";
}
