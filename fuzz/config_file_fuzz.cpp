// Reads arbitrary text as tressel.toml the way the start checks it (every table: [scan], [http],
// [mqtt]), and the [http] and [scan] tables as their readers take them: no crash, no read out of
// bounds, every refusal one line with its place, the whole-file check and each table's reader
// agree, and what is taken lies within the tables' ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/program/config_tables.h"
#include "app/program/scan_settings.h"
#include "publish/mqtt_settings.h"
#include "settings/settings_file.h"
#include "web/http_settings.h"

namespace {

void CheckRefusal(const std::string& error) {
    if (error.rfind("tressel.toml:", 0) != 0 || error.find('\n') != std::string::npos ||
        error.find('\r') != std::string::npos) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    toml::table root;
    std::string error;
    if (ParseSettingsText(text, "tressel.toml", &root, &error) != SettingsRead::Read) {
        CheckRefusal(error);
        return 0;
    }
    std::string wholeError;
    const bool whole = CheckSettingsFile(root, "tressel.toml", ConfigFileTables(), &wholeError);
    if (!whole) {
        CheckRefusal(wholeError);
    }

    HttpSettings http;
    std::string httpError;
    const bool httpTaken =
        ReadSettingsTable(root, "tressel.toml", kHttpSettingsTable, &http, &httpError);
    ScanSettings scan;
    std::string scanError;
    const bool scanTaken =
        ReadSettingsTable(root, "tressel.toml", kScanSettingsTable, &scan, &scanError);
    MqttSettings mqtt;
    std::string mqttError;
    const bool mqttTaken =
        ReadSettingsTable(root, "tressel.toml", kMqttSettingsTable, &mqtt, &mqttError);
    // A file the start takes is one every table's reader takes; one the tables take and the
    // start refuses has something outside them.
    const bool tablesTaken = httpTaken && scanTaken && mqttTaken;
    if ((whole && !tablesTaken) ||
        (!whole && tablesTaken && wholeError.find(": unknown ") == std::string::npos)) {
        std::abort();
    }
    if (!httpTaken) {
        CheckRefusal(httpError);
    } else if (http.maxConnections < 1 || http.maxConnections > 1000 || http.idleSeconds < 5 ||
               http.idleSeconds > 3600 || http.port < 0 || http.port > 65535 ||
               http.enabled == http.address.empty()) {
        std::abort();
    }
    if (!scanTaken) {
        CheckRefusal(scanError);
    } else if (scan.convert != ConvertMode::Each && scan.convert != ConvertMode::Together) {
        std::abort();
    }
    if (!mqttTaken) {
        CheckRefusal(mqttError);
    } else if (mqtt.qos < 0 || mqtt.qos > 2 || mqtt.queueBound < 1 ||
               mqtt.enabled == mqtt.host.empty()) {
        std::abort();
    }
    return 0;
}
