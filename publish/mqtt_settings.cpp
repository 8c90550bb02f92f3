#include "publish/mqtt_settings.h"

#include "core/input_file.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <toml++/toml.h>
#include <unistd.h>

namespace {

// A password file holds one line; anything near this is not one.
constexpr std::size_t kMaxPasswordFileBytes = 64 * 1024;
constexpr const char* kDefaultPasswordVariable = "TRESSEL_MQTT_PASSWORD";

std::string Place(const std::string& path, const toml::node& node) {
    const auto& where = node.source().begin;
    return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": ";
}

// Reads one [mqtt] key; each returns false with the error set when the value does not fit.
class TableReader {
  public:
    TableReader(const std::string& path, const toml::table& table, std::string* error)
        : path_(path), table_(table), error_(error) {}

    bool String(const char* key, std::string* out) {
        const toml::node* node = table_.get(key);
        if (node == nullptr) {
            return true;
        }
        if (!node->is_string()) {
            return Fail(*node, std::string("'") + key + "' must be a text in quotes");
        }
        *out = node->as_string()->get();
        return true;
    }

    bool Integer(const char* key, std::int64_t low, std::int64_t high, std::int64_t* out) {
        const toml::node* node = table_.get(key);
        if (node == nullptr) {
            return true;
        }
        if (!node->is_integer() || node->as_integer()->get() < low ||
            node->as_integer()->get() > high) {
            return Fail(*node, std::string("'") + key + "' must be a whole number from " +
                                   std::to_string(low) + " to " + std::to_string(high));
        }
        *out = node->as_integer()->get();
        return true;
    }

    bool Bool(const char* key, bool* out) {
        const toml::node* node = table_.get(key);
        if (node == nullptr) {
            return true;
        }
        if (!node->is_boolean()) {
            return Fail(*node, std::string("'") + key + "' must be true or false");
        }
        *out = node->as_boolean()->get();
        return true;
    }

    bool Fail(const toml::node& node, const std::string& problem) {
        *error_ = Place(path_, node) + problem;
        return false;
    }

  private:
    const std::string& path_;
    const toml::table& table_;
    std::string* error_;
};

const char* const kKeys[] = {
    "url",           "client_id",    "topic_prefix",    "monitor_id", "username",
    "password_file", "password_env", "ca_file",         "qos",        "keepalive",
    "queue_bound",   "discovery",    "discovery_prefix"};

bool KnownKey(std::string_view key) {
    for (const char* known : kKeys) {
        if (key == known) {
            return true;
        }
    }
    return false;
}

// One or more topic levels separated by '/'.
bool IsTopicPath(const std::string& text) {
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
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "monitor";
    }
    std::string text(name);
    // A host name is one topic level already; keep only the first label of a dotted one.
    text = text.substr(0, text.find('.'));
    return IsTopicLevel(text) ? text : "monitor";
}

bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error) {
    const InputFile file = ReadInputFile(path, kMaxPasswordFileBytes);
    if (!file.Ok()) {
        *error = "mqtt: password_file: cannot read " + path;
        if (file.problem != InputProblem::Missing) {
            *error += ": " + file.reason;
        }
        return false;
    }
    std::string line = file.bytes.substr(0, file.bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        *error = "mqtt: password_file: the first line of " + path + " is empty";
        return false;
    }
    *password = line;
    return true;
}

bool ReadMqttTable(const toml::table& root, const std::string& path, MqttSettings* settings,
                   std::string* error);

} // namespace

bool IsTopicLevel(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string DefaultConfigPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/tressel/tressel.toml";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/tressel/tressel.toml";
}

bool LoadMqttSettingsFile(const std::string& path, MqttSettings* settings, std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    if (file == SettingsRead::Missing) {
        return true; // no file: nothing configured
    }
    return file == SettingsRead::Read && ReadMqttTable(root, path, settings, error);
}

bool LoadMqttSettingsText(const std::string& text, const std::string& sourceName,
                          MqttSettings* settings, std::string* error) {
    toml::table root;
    return ParseSettingsText(text, sourceName, &root, error) == SettingsRead::Read &&
           ReadMqttTable(root, sourceName, settings, error);
}

namespace {

bool ReadMqttTable(const toml::table& root, const std::string& path, MqttSettings* settings,
                   std::string* error) {
    const toml::node* node = root.get("mqtt");
    if (node == nullptr) {
        return true;
    }
    const toml::table* table = node->as_table();
    if (table == nullptr) {
        *error = Place(path, *node) + "'mqtt' must be a table: [mqtt]";
        return false;
    }
    TableReader read(path, *table, error);
    for (auto&& [key, value] : *table) {
        if (!KnownKey(key.str())) {
            return read.Fail(value,
                             "unknown setting " + QuotedForMessage(key.str()) + " in [mqtt]");
        }
    }
    MqttSettings next = *settings;
    std::string url;
    std::int64_t qos = next.qos, keepalive = next.keepaliveSeconds;
    std::int64_t bound = static_cast<std::int64_t>(next.queueBound);
    if (!read.String("url", &url) || !read.String("client_id", &next.clientId) ||
        !read.String("topic_prefix", &next.topicPrefix) ||
        !read.String("monitor_id", &next.monitorId) || !read.String("username", &next.username) ||
        !read.String("password_file", &next.passwordFile) ||
        !read.String("password_env", &next.passwordVariable) ||
        !read.String("ca_file", &next.caFile) || !read.Integer("qos", 0, 2, &qos) ||
        !read.Integer("keepalive", 5, 3600, &keepalive) ||
        !read.Integer("queue_bound", 1, 10'000'000, &bound) ||
        !read.Bool("discovery", &next.discovery) ||
        !read.String("discovery_prefix", &next.discoveryPrefix)) {
        return false;
    }
    next.clientIdChosen = !next.clientId.empty();
    if (!url.empty()) {
        std::string problem;
        if (!ApplyMqttUrl(url, &next, &problem)) {
            return read.Fail(*table->get("url"), "'url': " + problem);
        }
    }
    if (!IsTopicPath(next.topicPrefix)) {
        return read.Fail(*table->get("topic_prefix"),
                         "'topic_prefix' must be topic levels without '+', '#' or empty levels");
    }
    if (!next.monitorId.empty() && !IsTopicLevel(next.monitorId)) {
        return read.Fail(*table->get("monitor_id"),
                         "'monitor_id' must be one topic level: no '/', '+' or '#'");
    }
    if (!IsTopicPath(next.discoveryPrefix)) {
        return read.Fail(*table->get("discovery_prefix"),
                         "'discovery_prefix' must be topic levels without '+', '#'");
    }
    if (!next.passwordFile.empty() && !next.passwordVariable.empty()) {
        return read.Fail(*table->get("password_env"),
                         "'password_env' and 'password_file' exclude each other");
    }
    next.qos = static_cast<int>(qos);
    next.keepaliveSeconds = static_cast<int>(keepalive);
    next.queueBound = static_cast<std::size_t>(bound);
    *settings = std::move(next);
    return true;
}

} // namespace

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
    int port = tls ? 8883 : 1883;
    std::string host = rest;
    const std::size_t colon = rest.rfind(':');
    const std::size_t bracket = rest.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = rest.substr(0, colon);
        const std::string digits = rest.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || value < 1 || value > 65535) {
            *error = "the broker URL's port must be a number from 1 to 65535";
            return false;
        }
        port = static_cast<int>(value);
    }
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
    if (host.empty() || control || host.find_first_of("/?#@ []") != std::string::npos) {
        *error = "the broker URL has no host name";
        return false;
    }
    settings->enabled = true;
    settings->host = host;
    settings->port = port;
    settings->tls = tls;
    if (!username.empty()) {
        settings->username = username;
    }
    return true;
}

bool FinishMqttSettings(MqttSettings* settings, std::string* error) {
    if (!settings->enabled) {
        return true;
    }
    if (settings->monitorId.empty()) {
        settings->monitorId = MachineName();
    }
    if (settings->clientId.empty()) {
        // Unique per process, so two monitors on one machine never take each other's connection.
        settings->clientId =
            "tressel-" + settings->monitorId + "-" + std::to_string(static_cast<long>(getpid()));
    }
    settings->password.clear();
    const std::string variable =
        settings->passwordVariable.empty() ? kDefaultPasswordVariable : settings->passwordVariable;
    const char* value = std::getenv(variable.c_str());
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
