/*
 * Gathers the samples of a history database and those of a receiver and puts the difference into
 * words. StoredSamples runs the export tool and parses its lines; the size of its result usually
 * serves as the count HeldOnceComplete waits for; SampleDifference then compares both lists. All
 * three rely on the order of HeldSample, which goes by sensor, channel and time and leaves the
 * value out, so the comparison needs sorted input and checks values in a pass of its own.
 */
#include "sample_comparison.h"

#include "tests/service/service_process.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

std::vector<HeldSample> StoredSamples(const std::string& historyTool, const std::string& history,
                                      const ScratchFolder& folder, std::string* exportError) {
    // A failed export is told through exportError only: whatever the tool printed is still parsed,
    // so callers must look at the error and not just at the samples.
    const Finished exported =
        RunToEnd(historyTool, {"--history", history, "export", "--format", "jsonl"}, folder);
    *exportError = exported.status == 0 ? ""
                                        : "export ended with " + std::to_string(exported.status) +
                                              ": " + exported.err;
    std::vector<HeldSample> samples;
    for (const std::string& line : Lines(exported.out)) {
        const QJsonObject reading =
            QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        // A line that is not a JSON object parses to an empty object, has no status and is skipped
        // here along with the failed readings.
        if (reading["status"].toString() != "ok") {
            continue;
        }
        const QJsonObject values = reading["values"].toObject();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const std::string name = it.key().toStdString();
            // "channel1" in a reading of several values gives channel "1"; a reading's only value
            // gets "" whatever its name. The InfluxDB part of TestReceiver::Samples goes by the
            // same count, so the keys of both sides meet.
            samples.push_back(
                {reading["sensor"].toString().toStdString(),
                 values.size() > 1 && name.rfind("channel", 0) == 0 ? name.substr(7) : "",
                 static_cast<long long>(reading["time_ms"].toDouble()), it.value().toDouble()});
        }
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

std::vector<HeldSample> HeldOnceComplete(const TestReceiver& receiver, std::size_t expected,
                                         int seconds) {
    std::vector<HeldSample> held;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The receiver is asked at least once, even with no time to wait. When time runs out the
    // incomplete list is returned without an error, and the comparison afterwards names what is
    // missing.
    do {
        held = receiver.Samples();
        if (held.size() >= expected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    } while (std::chrono::steady_clock::now() < deadline);
    std::sort(held.begin(), held.end());
    return held;
}

std::string SampleDifference(const std::vector<HeldSample>& held,
                             const std::vector<HeldSample>& stored) {
    std::vector<HeldSample> missing, extra;
    // These work on multisets: a sample stored once and held twice leaves one copy in `extra`,
    // which is how a double delivery shows.
    std::set_difference(stored.begin(), stored.end(), held.begin(), held.end(),
                        std::back_inserter(missing));
    std::set_difference(held.begin(), held.end(), stored.begin(), stored.end(),
                        std::back_inserter(extra));
    // The same sample with another value: at most the export's rounding apart.
    std::vector<std::pair<HeldSample, HeldSample>> changed;
    // Walks both sorted lists in step and stops only at samples with the same sensor, channel and
    // time. The set differences above count such a pair as equal whatever its values.
    for (std::size_t i = 0, j = 0; i < stored.size() && j < held.size();) {
        if (stored[i] < held[j]) {
            ++i;
        } else if (held[j] < stored[i]) {
            ++j;
        } else {
            // 21.504 against an exported 21.50 passes, while 21.51 against 21.50 is reported.
            if (std::fabs(stored[i].value - held[j].value) > 0.006) {
                changed.emplace_back(stored[i], held[j]);
            }
            ++i;
            ++j;
        }
    }
    if (missing.empty() && extra.empty() && changed.empty()) {
        return "";
    }
    std::string text = std::to_string(stored.size()) + " stored, " + std::to_string(held.size()) +
                       " held; " + std::to_string(missing.size()) + " missing, " +
                       std::to_string(extra.size()) + " not stored, " +
                       std::to_string(changed.size()) + " of another value:";
    // The counts above are complete, but at most three samples of each sort are listed, so a long
    // outage does not flood the test's output.
    for (std::size_t i = 0; i < changed.size() && i < 3; ++i) {
        text += " " + SampleText(changed[i].first) + "!=" + std::to_string(changed[i].second.value);
    }
    for (std::size_t i = 0; i < missing.size() && i < 3; ++i) {
        text += " -" + SampleText(missing[i]);
    }
    for (std::size_t i = 0; i < extra.size() && i < 3; ++i) {
        text += " +" + SampleText(extra[i]);
    }
    return text;
}
