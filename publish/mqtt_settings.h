// Where and how readings are published: the [mqtt] table of the configuration file, overridden by
// a broker URL from the command line. Publishing is off unless a broker URL is known.
#pragma once

#include <cstddef>
#include <string>

struct MqttSettings {
    bool enabled = false; // a broker URL was given (file or command line)
    std::string host;
    int port = 1883;
    bool tls = false;                    // mqtts://
    std::string caFile;                  // TLS: the CA certificates to trust; empty: the system's
    std::string clientId;                // empty: "tressel-<monitor id>-<process id>"
    bool clientIdChosen = false;         // set in the file, not made up per process
    std::string topicPrefix = "tressel"; // one or more topic levels
    std::string monitorId;               // one topic level; default: the host name
    std::string username;                // empty: none
    std::string passwordFile;            // the password is this file's first line...
    std::string passwordVariable;        // ...or this environment variable's value
    std::string password;                // filled by FinishMqttSettings; never logged or shown
    int qos = 1;
    int keepaliveSeconds = 30;
    std::size_t queueBound = 10000; // messages waiting for the broker, past it the oldest go
    bool discovery = false;         // Home Assistant discovery config messages
    std::string discoveryPrefix = "homeassistant";
};

template <class Settings> struct SettingsTable;
// The [mqtt] table's keys, types and ranges (settings/settings_table.h).
extern const SettingsTable<MqttSettings> kMqttSettingsTable;

// The configuration file: $XDG_CONFIG_HOME/tressel/tressel.toml (~/.config/... by default).
std::string DefaultConfigPath();

// Reads the [mqtt] table of `path` (through ReadSettingsFile, settings/settings_file.h) into
// `settings`; a missing file or table leaves them as they are. A file that is there but cannot be
// used (a folder, a FIFO, a device, unreadable, too large, too deeply nested) and a bad setting
// are errors: false with "path: ..." or "path:line:column: problem" in one line.
bool LoadMqttSettingsFile(const std::string& path, MqttSettings* settings, std::string* error);
// The same over the text of such a file held in memory, named `sourceName` in messages.
bool LoadMqttSettingsText(const std::string& text, const std::string& sourceName,
                          MqttSettings* settings, std::string* error);

// Applies a broker URL, mqtt://[user@]host[:port] or mqtts://[user@]host[:port]; a password in the
// URL is refused (it would show in the process list).
bool ApplyMqttUrl(const std::string& url, MqttSettings* settings, std::string* error);

// Fills the defaults that depend on the machine (monitor id, client id) and takes the password
// from the file or environment variable named in the settings (TRESSEL_MQTT_PASSWORD when none is
// named). Call after the file and the URL are applied.
bool FinishMqttSettings(MqttSettings* settings, std::string* error);

// All of the above: the file at DefaultConfigPath(), then `url` if not empty, then the defaults.
bool LoadMqttSettings(const std::string& url, MqttSettings* settings, std::string* error);

// What identifies this publisher to the store's delivery mark, the same after a restart: the
// broker, the base topic and the client id when one is set (the default one changes per process).
std::string PublisherKey(const MqttSettings& settings);

// True when `text` may be one topic level (non-empty, no '/', '+', '#', no control bytes).
bool IsTopicLevel(const std::string& text);
