#include "web/readiness.h"

#include "readings/reading_line.h"
#include "tools/tressel-history/export_format.h"

std::string ReadinessJson(const Readiness& readiness) {
    std::string out = std::string("{\"ready\":") + (readiness.ready ? "true" : "false");
    if (!readiness.ready) {
        out += ",\"reason\":" + JsonString(readiness.reason);
    }
    out += ",\"passes\":" + std::to_string(readiness.passes);
    if (readiness.secondsSinceLastPass >= 0) {
        out +=
            ",\"seconds_since_last_pass\":" + FormatReadingNumber(readiness.secondsSinceLastPass);
    }
    return out + ",\"limit_seconds\":" + FormatReadingNumber(readiness.limitSeconds) + "}\n";
}
