// Takes arbitrary text as a time of tressel-history's --from/--to and /api/readings's from/to:
// no crash, no overflow; a refusal says why; a time taken moves with "now" exactly when it is
// a relative one and not at all otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/time_argument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr std::int64_t kNowMs = 1709280000000;
    constexpr std::int64_t kLaterMs = kNowMs + 86400000;
    std::int64_t at = 0, later = 0;
    std::string error;
    const bool taken = ParseTimeArgument(text, kNowMs, &at, &error);
    if (taken != ParseTimeArgument(text, kLaterMs, &later, &error)) {
        std::abort();
    }
    if (!taken) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const bool relative = text == "now" || (!text.empty() && text[0] == '-');
    if (later - at != (relative ? kLaterMs - kNowMs : 0)) {
        std::abort();
    }
    return 0;
}
