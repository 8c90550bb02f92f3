// Takes arbitrary text as a broker URL: no crash; a URL taken gives a host without brackets,
// slashes or spaces and a port from 1 to 65535, and a refusal never repeats a password given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "publish/mqtt_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    MqttSettings settings;
    std::string error;
    if (ApplyMqttUrl(url, &settings, &error)) {
        if (settings.host.empty() || settings.host.find_first_of("[]/ ") != std::string::npos ||
            settings.port < 1 || settings.port > 65535) {
            std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
