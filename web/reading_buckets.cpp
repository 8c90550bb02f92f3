/*
 * Folds a sensor's readings into buckets of a fixed step as they arrive, and writes a bucket as a
 * JSON object. Only the newest bucket is ever open, so Add needs its readings in time order.
 */
#include "web/reading_buckets.h"

#include "core/utc_time.h"
#include "readings/json_text.h"
#include "readings/reading_fields.h"

#include <algorithm>
#include <charconv>

namespace {

// The start of the step that holds `timeMs`, also before 1970.
std::int64_t StepStart(std::int64_t timeMs, std::int64_t stepMs) {
    // The remainder of a negative time is negative, so the step is added and the remainder taken
    // again. With a step of 60000, time -1 gives 59999 and so the start -60000, not 0. The step
    // must be above zero.
    const std::int64_t into = ((timeMs % stepMs) + stepMs) % stepMs;
    return timeMs - into;
}

void AppendInteger(std::string* out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out->append(text, result.ptr);
}

} // namespace

void BucketSeries::Add(std::int64_t timeMs, double value, bool good) {
    const std::int64_t start = StepStart(timeMs, stepMs_);
    // Only the last bucket is compared: an out-of-order reading would open a second bucket with
    // the same start.
    if (buckets_.empty() || buckets_.back().startMs != start) {
        buckets_.push_back(ReadingBucket{.startMs = start});
    }
    ReadingBucket& bucket = buckets_.back();
    ++bucket.count;
    if (!good) {
        ++bucket.failed; // it has no value
        return;
    }
    const double v = ValueAtResolution(kind_, value);
    // The first value replaces the initial 0, which would otherwise stand as the minimum of values
    // that are all positive.
    bucket.min = bucket.valued == 0 ? v : std::min(bucket.min, v);
    bucket.max = bucket.valued == 0 ? v : std::max(bucket.max, v);
    bucket.sum += v;
    ++bucket.valued;
}

void AppendBucketJson(const std::string& sensorKey, const ReadingBucket& bucket, std::string* out) {
    *out += "{\"time\":\"";
    *out += core::FormatUtcTime(bucket.startMs);
    *out += "\",\"time_ms\":";
    AppendInteger(out, bucket.startMs);
    *out += ",\"sensor\":";
    AppendJsonString(out, sensorKey);
    *out += ",\"count\":";
    AppendInteger(out, bucket.count);
    *out += ",\"failed\":";
    AppendInteger(out, bucket.failed);
    const bool valued = bucket.valued > 0;
    const double mean = valued ? bucket.sum / static_cast<double>(bucket.valued) : 0;
    for (const auto& [name, value] :
         {std::pair{",\"min\":", bucket.min}, std::pair{",\"max\":", bucket.max},
          std::pair{",\"mean\":", mean}}) {
        *out += name;
        if (valued) {
            AppendJsonNumber(out, value);
        } else {
            *out += "null";
        }
    }
    *out += '}';
}
