// Reads arbitrary text as tressel.toml's [mqtt] table and as alarms.toml: no crash (the parser's
// recursion is what a 50 000-part key once overflowed), no read out of bounds, and every refusal
// is one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "publish/mqtt_settings.h"
#include "readings/alarms_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MqttSettings settings;
    std::string error;
    if (!LoadMqttSettingsText(text, "tressel.toml", &settings, &error) &&
        (error.empty() || error.find('\n') != std::string::npos)) {
        std::abort();
    }
    const AlarmsFileResult alarms = ParseAlarms(text, "alarms.toml");
    if (!alarms.ok && (alarms.error.empty() || alarms.error.find('\n') != std::string::npos)) {
        std::abort();
    }
    return 0;
}
