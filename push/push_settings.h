// Where and how a pusher to a time-series store posts: the [remote_write] or [influx] table of
// the configuration file. Off unless `url` (the receiver's whole write URL) is given. The
// password and the token come from the table or from a file (its first line); they are kept
// here only to be sent, never logged or shown.
#pragma once

#include <string>

struct PushSettings {
    bool enabled = false;
    std::string url;      // http:// or https://, no user or password in it
    int batchSize = 5000; // readings per request, at most
    int timeoutSeconds = 10;
    int retryMaxSeconds = 60; // the longest wait between tries of a batch the receiver refused
    std::string username;     // basic auth, with the password
    std::string password;     // never logged or shown
    std::string passwordFile;
    std::string token; // a bearer token (an InfluxDB 2.x token); never logged or shown
    std::string tokenFile;
    std::string caFile; // TLS: the CA certificates to check the receiver with
};

template <class Settings> struct SettingsTable;
extern const SettingsTable<PushSettings> kRemoteWriteSettingsTable;
extern const SettingsTable<PushSettings> kInfluxSettingsTable;

// Reads `table` of the configuration file `path` into `settings` and the password or token
// files it names. A missing file or table leaves them off. False with a one-line refusal.
bool LoadPushSettings(const std::string& path, const SettingsTable<PushSettings>& table,
                      PushSettings* settings, std::string* error);

// The URL with its query left off: what status lines show (an InfluxDB 1.x URL may carry a
// password in its query).
std::string ShownUrl(const std::string& url);
