/*
 * Writes the readiness answer as one line of JSON, leaving out the fields that have nothing to
 * say: the reason when ready, and the time since the last pass before there was one.
 */
#include "web/readiness.h"

#include "readings/reading_line.h"
#include "readings/export_format.h"

#include <cmath>

namespace {

// Seconds to the millisecond, enough for a check or a person reading it.
std::string Seconds(double seconds) {
    // 12.34567 is scaled to 12345.67, rounded to 12346 and divided back to 12.346.
    return FormatReadingNumber(std::round(seconds * 1000) / 1000);
}

} // namespace

std::string ReadinessJson(const Readiness& readiness) {
    std::string out = std::string("{\"ready\":") + (readiness.ready ? "true" : "false");
    if (!readiness.ready) {
        out += ",\"reason\":" + JsonString(readiness.reason);
    }
    out += ",\"passes\":" + std::to_string(readiness.passes);
    // The -1 that stands for no pass yet never reaches the client; the field is absent instead.
    if (readiness.secondsSinceLastPass >= 0) {
        out += ",\"seconds_since_last_pass\":" + Seconds(readiness.secondsSinceLastPass);
    }
    return out + ",\"limit_seconds\":" + Seconds(readiness.limitSeconds) + "}\n";
}
