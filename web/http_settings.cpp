#include "web/http_settings.h"

#include "core/input_file.h"
#include "settings/settings_file.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <toml++/toml.h>

namespace {

// A configuration file is small; anything larger is not one.
// A token file holds one line; a longer first line is not a token.
constexpr std::size_t kMaxTokenBytes = 4096;
// A token file holds one line; anything much larger is not one.
constexpr std::size_t kMaxTokenFileBytes = 64 * 1024;
// A shorter token is one a client could guess.
constexpr std::size_t kMinTokenBytes = 16;

std::string Place(const std::string& path, const toml::node& node) {
    const auto& where = node.source().begin;
    return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": ";
}

bool IsNumericAddress(const std::string& text) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

bool ReadToken(const std::string& path, std::string* token, std::string* error) {
    // Read the one safe way: a FIFO or a device named here must not hold up the start.
    const InputFile file = ReadInputFile(path, kMaxTokenFileBytes);
    if (!file.Ok()) {
        *error = "http: token_file: cannot read " + path;
        if (file.problem != InputProblem::Missing) {
            *error += ": " + file.reason;
        }
        return false;
    }
    std::string line = file.bytes.substr(0, file.bytes.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    if (line.empty()) {
        *error = "http: token_file: the first line of " + path + " is empty";
        return false;
    }
    if (line.size() < kMinTokenBytes) {
        *error = "http: token_file: the token in " + path + " is shorter than " +
                 std::to_string(kMinTokenBytes) + " characters";
        return false;
    }
    if (line.size() > kMaxTokenBytes) {
        *error = "http: token_file: the first line of " + path + " is too long for a token";
        return false;
    }
    for (const char c : line) {
        // A header value carries no control bytes; such a token could never match.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            *error = "http: token_file: the token in " + path + " holds a control character";
            return false;
        }
    }
    *token = line;
    return true;
}

const char* const kKeys[] = {"listen", "token_file", "max_connections", "idle_timeout"};

} // namespace

bool IsOpenAddress(const std::string& address) {
    return address == "127.0.0.1" || address == "::1";
}

bool ApplyHttpAddress(const std::string& text, HttpSettings* settings, std::string* error) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        *error = "the address must be ADDRESS:PORT, e.g. 127.0.0.1:9731";
        return false;
    }
    std::string host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        *error = "an IPv6 address goes in brackets: [::1]:9731";
        return false;
    }
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    if (!IsNumericAddress(host)) {
        *error = "'" + host + "' is no numeric IP address (or localhost)";
        return false;
    }
    char* end = nullptr;
    const long port = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || port < 0 || port > 65535) {
        *error = "the port must be a number from 0 to 65535";
        return false;
    }
    settings->enabled = true;
    settings->address = host;
    settings->port = static_cast<int>(port);
    return true;
}

bool LoadHttpSettingsFile(const std::string& path, HttpSettings* settings, std::string* error) {
    toml::table root;
    const SettingsRead file = ReadSettingsFile(path, &root, error);
    if (file == SettingsRead::Missing) {
        return true; // no file: nothing configured
    }
    if (file == SettingsRead::Failed) {
        return false;
    }
    const toml::node* node = root.get("http");
    if (node == nullptr) {
        return true;
    }
    const toml::table* table = node->as_table();
    if (table == nullptr) {
        *error = Place(path, *node) + "'http' must be a table: [http]";
        return false;
    }
    HttpSettings next = *settings;
    for (auto&& [key, value] : *table) {
        const std::string name(key.str());
        bool known = false;
        for (const char* k : kKeys) {
            known = known || name == k;
        }
        if (!known) {
            *error =
                Place(path, value) + "unknown setting " + QuotedForMessage(name) + " in [http]";
            return false;
        }
        if (name == "listen" || name == "token_file") {
            if (!value.is_string()) {
                *error = Place(path, value) + "'" + name + "' must be a text in quotes";
                return false;
            }
            const std::string text = value.as_string()->get();
            std::string problem;
            if (name == "token_file") {
                next.tokenFile = text;
            } else if (!ApplyHttpAddress(text, &next, &problem)) {
                *error = Place(path, value) + "'listen': " + problem;
                return false;
            }
            continue;
        }
        const bool connections = name == "max_connections";
        const std::int64_t low = connections ? 1 : 5;
        const std::int64_t high = connections ? 1000 : 3600;
        if (!value.is_integer() || value.as_integer()->get() < low ||
            value.as_integer()->get() > high) {
            *error = Place(path, value) + "'" + name + "' must be a whole number from " +
                     std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        (connections ? next.maxConnections : next.idleSeconds) =
            static_cast<int>(value.as_integer()->get());
    }
    *settings = std::move(next);
    return true;
}

bool FinishHttpSettings(HttpSettings* settings, std::string* error) {
    if (!settings->enabled) {
        return true;
    }
    settings->token.clear();
    if (!settings->tokenFile.empty() && !ReadToken(settings->tokenFile, &settings->token, error)) {
        return false;
    }
    if (settings->token.empty() && !IsOpenAddress(settings->address)) {
        *error = "http: listening on " + settings->address +
                 " needs a bearer token: set token_file in [http]";
        return false;
    }
    return true;
}

bool LoadHttpSettings(const std::string& configPath, const std::string& address,
                      HttpSettings* settings, std::string* error) {
    if (!LoadHttpSettingsFile(configPath, settings, error)) {
        return false;
    }
    if (!address.empty() && !ApplyHttpAddress(address, settings, error)) {
        *error = "--http: " + *error;
        return false;
    }
    return FinishHttpSettings(settings, error);
}
