// Where and how the web view listens: the [http] table of the configuration file, overridden by
// --http ADDRESS:PORT. Off unless an address is known. An address other than 127.0.0.1 or ::1
// serves only requests that carry the bearer token of `token_file`.
#pragma once

#include <string>

struct HttpSettings {
    bool enabled = false;  // an address was given (file or command line)
    std::string address;   // numeric IPv4 or IPv6, without brackets
    int port = 0;          // 0: any free port (the program says which)
    std::string tokenFile; // the bearer token is this file's first line
    std::string token;     // filled by FinishHttpSettings; never logged or shown
    int maxConnections = 128;
    int idleSeconds = 30;
};

template <class Settings> struct SettingsTable;
// The [http] table's keys, types and ranges (settings/settings_table.h).
extern const SettingsTable<HttpSettings> kHttpSettingsTable;

// Reads the [http] table of the configuration file `path` into `settings`; a missing file or
// table leaves them as they are. On a bad setting, false with "path:line:column: problem".
bool LoadHttpSettingsFile(const std::string& path, HttpSettings* settings, std::string* error);

// Applies "ADDRESS:PORT": 127.0.0.1:9731, [::1]:9731, localhost:9731 (127.0.0.1).
bool ApplyHttpAddress(const std::string& text, HttpSettings* settings, std::string* error);

// True for 127.0.0.1 and ::1, the addresses served without a token.
bool IsOpenAddress(const std::string& address);

// The token of a token file's text (its first line, trailing blanks and line end dropped):
// false when that line is empty, too long or holds a control byte, with the reason naming `path`.
bool TokenFromFileText(const std::string& bytes, const std::string& path, std::string* token,
                       std::string* error);

// Reads the token when a file is named; refuses an address other than 127.0.0.1 or ::1 without
// one. Call after the file and the command line are applied.
bool FinishHttpSettings(HttpSettings* settings, std::string* error);

// All of the above: the configuration file `configPath`, then `address` if not empty.
bool LoadHttpSettings(const std::string& configPath, const std::string& address,
                      HttpSettings* settings, std::string* error);
