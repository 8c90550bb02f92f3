/*
 * Reads the [mqtt] settings, checks them and completes them for the publisher. LoadMqttSettings
 * runs the steps in a fixed order: the configuration file through kMqttSettingsTable, then a
 * broker URL through ApplyMqttUrl, then FinishMqttSettings for the ids and the password. A URL in
 * the file goes through the same ApplyMqttUrl, so both sources obey one set of rules. Failures
 * return false with a message in `error`. PublisherKey belongs after these steps, because it uses
 * the filled-in monitor id.
 */
#include "publish/mqtt_settings.h"

#include "core/control_escapes.h"
#include "core/input_file.h"
#include "settings/settings_file.h"
#include "settings/settings_table.h"

#include <algorithm>
#include <cstdlib>
#include <toml++/toml.h>
#include <unistd.h>

namespace {

// A password file holds one line; anything near this is not one.
constexpr std::size_t kMaxPasswordFileBytes = 64 * 1024;
constexpr const char* kDefaultPasswordVariable = "TRESSEL_MQTT_PASSWORD";

// One or more topic levels separated by '/'.
bool IsTopicPath(const std::string& text) {
    // Each pass checks the level from `start` to the next slash. "home/attic" gives "home" and
    // "attic"; "home//attic", "home/" and "" each give an empty level and are refused. At the last
    // level `slash` is npos, and substr cuts the huge count to the end of the text.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        if (!IsTopicLevel(text.substr(start, slash - start))) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

std::string MachineName() {
    // Zero-filled and offered one byte short, so the name ends in a zero even if gethostname cuts
    // it off without one.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "monitor";
    }
    std::string text(name);
    // A host name is one topic level already; keep only the first label of a dotted one.
    text = text.substr(0, text.find('.'));
    // "attic.lan" gives "attic"; a name that starts with a dot leaves nothing, fails the check and
    // becomes "monitor".
    return IsTopicLevel(text) ? text : "monitor";
}

bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error) {
    const InputFile file = ReadInputFile(path, kMaxPasswordFileBytes);
    // The settings may name it with line ends; the refusal stays one line.
    const std::string shown = core::EscapeControlCharacters(path);
    if (!file.Ok()) {
        *error = "mqtt: password_file: cannot read " + shown;
        if (file.problem != InputProblem::Missing) {
            *error += ": " + file.reason;
        }
        return false;
    }
    // Without a newline find returns npos and the whole file is the line. The '\r' of a CRLF file
    // is removed below, or it would become part of the password; spaces stay, as they may belong
    // to it.
    std::string line = file.bytes.substr(0, file.bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        *error = "mqtt: password_file: the first line of " + shown + " is empty";
        return false;
    }
    *password = line;
    return true;
}

// What holds between the keys, once each is read.
bool FinishMqttTable(const toml::table& table, const std::string& path, MqttSettings* next,
                     std::string* error) {
    const auto fail = [&](const char* key, const char* problem) {
        // The key's place; the table's when the value came from elsewhere.
        const toml::node* node = table.get(key);
        *error = SettingsPlace(path, node != nullptr ? *node : table) + problem;
        return false;
    };
    // Noted before FinishMqttSettings fills an empty client id. Taken later, a made-up id would
    // look chosen, and PublisherKey would change with each process.
    next->clientIdChosen = !next->clientId.empty();
    if (!IsTopicPath(next->topicPrefix)) {
        return fail("topic_prefix",
                    "'topic_prefix' must be topic levels without '+', '#' or empty levels");
    }
    // An empty monitor id passes, because FinishMqttSettings replaces it with the machine's name.
    // An empty `topic_prefix` or `discovery_prefix` is refused, since IsTopicPath rejects empty
    // text.
    if (!next->monitorId.empty() && !IsTopicLevel(next->monitorId)) {
        return fail("monitor_id", "'monitor_id' must be one topic level: no '/', '+' or '#'");
    }
    if (!IsTopicPath(next->discoveryPrefix)) {
        return fail("discovery_prefix", "'discovery_prefix' must be topic levels without '+', '#'");
    }
    if (!next->passwordFile.empty() && !next->passwordVariable.empty()) {
        return fail("password_env", "'password_env' and 'password_file' exclude each other");
    }
    return true;
}

// In this order: the URL's user name beats `username`.
const SettingKey<MqttSettings> kMqttKeys[] = {
    {.name = "client_id", .type = SettingType::Text, .store = StoreIn<&MqttSettings::clientId>},
    {.name = "topic_prefix",
     .type = SettingType::Text,
     .store = StoreIn<&MqttSettings::topicPrefix>},
    {.name = "monitor_id", .type = SettingType::Text, .store = StoreIn<&MqttSettings::monitorId>},
    {.name = "username", .type = SettingType::Text, .store = StoreIn<&MqttSettings::username>},
    {.name = "url",
     .type = SettingType::Text,
     .apply =
         [](const std::string& url, MqttSettings* settings, std::string* problem) {
             // Also sets `enabled`, so a table without `url` leaves publishing as it was. The
             // prefix names the key; LoadMqttSettings puts "--mqtt: " there for a command-line
             // URL.
             if (!ApplyMqttUrl(url, settings, problem)) {
                 *problem = "'url': " + *problem;
                 return false;
             }
             return true;
         }},
    {.name = "password_file",
     .type = SettingType::Text,
     .store = StoreIn<&MqttSettings::passwordFile>},
    {.name = "password_env",
     .type = SettingType::Text,
     .store = StoreIn<&MqttSettings::passwordVariable>},
    {.name = "ca_file", .type = SettingType::Text, .store = StoreIn<&MqttSettings::caFile>},
    {.name = "qos",
     .type = SettingType::Whole,
     .low = 0,
     .high = 2,
     .store = StoreIn<&MqttSettings::qos>},
    {.name = "keepalive",
     .type = SettingType::Whole,
     .low = 5,
     .high = 3600,
     .store = StoreIn<&MqttSettings::keepaliveSeconds>},
    {.name = "queue_bound",
     .type = SettingType::Whole,
     .low = 1,
     .high = 10'000'000,
     .store = StoreIn<&MqttSettings::queueBound>},
    {.name = "discovery", .type = SettingType::Switch, .store = StoreIn<&MqttSettings::discovery>},
    {.name = "discovery_prefix",
     .type = SettingType::Text,
     .store = StoreIn<&MqttSettings::discoveryPrefix>},
};

} // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would be local to this source.
const SettingsTable<MqttSettings> kMqttSettingsTable = {
    .name = "mqtt", .keys = kMqttKeys, .finish = FinishMqttTable};

bool IsTopicLevel(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        // The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would be
        // negative, count as below 0x20 and be refused.
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string DefaultConfigPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; an unset, empty or relative one falls through to
    // HOME.
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/tressel/tressel.toml";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/tressel/tressel.toml";
}

bool LoadMqttSettingsFile(const std::string& path, MqttSettings* settings, std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    // A missing file is the one outcome other than a successful read that is not a failure;
    // `settings` keeps its values.
    if (file == SettingsRead::Missing) {
        return true; // no file: nothing configured
    }
    return file == SettingsRead::Read &&
           ReadSettingsTable(root, path, kMqttSettingsTable, settings, error);
}

bool LoadMqttSettingsText(const std::string& text, const std::string& sourceName,
                          MqttSettings* settings, std::string* error) {
    toml::table root;
    // Text in memory cannot be missing, so any result but Read fails, and the table is not looked
    // at.
    return ParseSettingsText(text, sourceName, &root, error) == SettingsRead::Read &&
           ReadSettingsTable(root, sourceName, kMqttSettingsTable, settings, error);
}

bool ApplyMqttUrl(const std::string& url, MqttSettings* settings, std::string* error) {
    std::string rest;
    bool tls = false;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        tls = true;
    } else {
        *error = "the broker URL must start with mqtt:// or mqtts://";
        return false;
    }
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    std::string username;
    // The last '@' divides user from host, so a user name may itself contain '@': "a@b@broker"
    // gives user "a@b" and host "broker".
    const std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        username = rest.substr(0, at);
        rest = rest.substr(at + 1);
        if (username.find(':') != std::string::npos) {
            *error = "the broker URL may name a user but not a password (use password_file or "
                     "TRESSEL_MQTT_PASSWORD)";
            return false;
        }
        if (username.empty()) {
            *error = "the broker URL has an empty user name before '@'";
            return false;
        }
    }
    // The usual MQTT ports, with and without TLS; an explicit port below replaces them.
    int port = tls ? 8883 : 1883;
    std::string host = rest;
    const std::size_t colon = rest.rfind(':');
    const std::size_t bracket = rest.rfind(']');
    // A colon is a port separator only after the closing bracket. In "[::1]:8884" the last colon
    // follows ']', giving host "[::1]" and port 8884; in "[::1]" it lies inside the address and
    // the default port stays.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = rest.substr(0, colon);
        const std::string digits = rest.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        // "broker:" has no digits, and "broker:1883/x" stops strtol at the slash, so both are
        // refused. A number too large for long comes back as the largest long and fails the upper
        // limit.
        if (digits.empty() || *end != '\0' || value < 1 || value > 65535) {
            *error = "the broker URL's port must be a number from 1 to 65535";
            return false;
        }
        port = static_cast<int>(value);
    }
    // The brackets are URL syntax, so the stored host is the bare "::1". "[]" is too short for
    // this branch and is refused by the next.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find_first_of("[]") != std::string::npos) {
        *error = "the broker URL's IPv6 address must be written whole in brackets, e.g. "
                 "mqtt://[::1]:1883";
        return false;
    }
    const bool control = std::any_of(host.begin(), host.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // One trailing slash was removed above, so a slash still here means a path, as in "broker/x",
    // which is refused.
    if (host.empty() || control || host.find_first_of("/?#@ []") != std::string::npos) {
        *error = "the broker URL has no host name";
        return false;
    }
    // Settings are written only from here on, after every check, so a refused URL changes nothing.
    settings->enabled = true;
    settings->host = host;
    settings->port = port;
    settings->tls = tls;
    // A URL without a user keeps the name set earlier, for example by `username` in the file.
    if (!username.empty()) {
        settings->username = username;
    }
    return true;
}

bool FinishMqttSettings(MqttSettings* settings, std::string* error) {
    if (!settings->enabled) {
        return true;
    }
    // Must come before the client id, which is built from it: monitor "attic" in process 4242
    // gives "tressel-attic-4242".
    if (settings->monitorId.empty()) {
        settings->monitorId = MachineName();
    }
    if (settings->clientId.empty()) {
        // Unique per process, so two monitors on one machine never take each other's connection.
        settings->clientId =
            "tressel-" + settings->monitorId + "-" + std::to_string(static_cast<long>(getpid()));
    }
    // Cleared so that a repeated call cannot keep a password whose source is gone.
    settings->password.clear();
    const std::string variable =
        settings->passwordVariable.empty() ? kDefaultPasswordVariable : settings->passwordVariable;
    const char* value = std::getenv(variable.c_str());
    // A password file wins, even when the default variable is set. An empty variable counts as
    // unset: that is an error for one named in `password_env`, while the default one may be absent
    // and leaves no password.
    if (!settings->passwordFile.empty()) {
        if (!ReadPasswordFile(settings->passwordFile, &settings->password, error)) {
            return false;
        }
    } else if (value != nullptr && value[0] != '\0') {
        settings->password = value;
    } else if (!settings->passwordVariable.empty()) {
        *error = "mqtt: password_env: the environment variable " + variable + " is not set";
        return false;
    }
    // This also applies to a password from the default variable, so setting it without a user name
    // stops the load.
    if (!settings->password.empty() && settings->username.empty()) {
        *error = "mqtt: a password is given but no username";
        return false;
    }
    return true;
}

bool LoadMqttSettings(const std::string& url, MqttSettings* settings, std::string* error) {
    if (!LoadMqttSettingsFile(DefaultConfigPath(), settings, error)) {
        return false;
    }
    // Applied after the file so that its host, port and TLS choice replace the file's.
    if (!url.empty() && !ApplyMqttUrl(url, settings, error)) {
        *error = "--mqtt: " + *error;
        return false;
    }
    return FinishMqttSettings(settings, error);
}

std::string PublisherKey(const MqttSettings& settings) {
    std::string key = std::string(settings.tls ? "mqtts://" : "mqtt://") + settings.host + ":" +
                      std::to_string(settings.port) + "/" + settings.topicPrefix + "/" +
                      settings.monitorId;
    if (settings.clientIdChosen) {
        key += " client " + settings.clientId;
    }
    return key;
}
