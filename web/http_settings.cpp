/*
 * Turns the [http] table, the command line address and the token file into one HttpSettings, or
 * into a one-line reason for refusing. LoadHttpSettings runs the steps in order: the file first,
 * then the address that overrides it, then FinishHttpSettings, which can judge the need for a
 * token only once the final address is known. Both sources of an address go through
 * ApplyHttpAddress, so they accept the same forms. Each step returns false at the first problem,
 * and the later steps are then not run.
 */
#include "web/http_settings.h"

#include "core/control_escapes.h"
#include "core/input_file.h"
#include "settings/settings_file.h"
#include "settings/settings_table.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <toml++/toml.h>

namespace {

// A token file holds one line; a longer first line is not a token.
constexpr std::size_t kMaxTokenBytes = 4096;
// A token file holds one line; anything much larger is not one.
constexpr std::size_t kMaxTokenFileBytes = 64 * 1024;
// A shorter token is one a client could guess.
constexpr std::size_t kMinTokenBytes = 16;

// The parsed bytes are thrown away; only whether inet_pton accepts the text matters. The buffer
// has 16 bytes because an IPv6 address needs that many. Host names fail here, as nothing is looked
// up.
bool IsNumericAddress(const std::string& text) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

bool ReadToken(const std::string& path, std::string* token, std::string* error) {
    // Read the one safe way: a FIFO or a device named here must not hold up the start.
    const InputFile file = ReadInputFile(path, kMaxTokenFileBytes);
    // The settings may name it with line ends; the refusal stays one line.
    const std::string shown = core::EscapeControlCharacters(path);
    if (!file.Ok()) {
        *error = "http: token_file: cannot read " + shown;
        // For a missing file the message ends after the path; other problems add the reader's
        // reason.
        if (file.problem != InputProblem::Missing) {
            *error += ": " + file.reason;
        }
        return false;
    }
    return TokenFromFileText(file.bytes, shown, token, error);
}

// `listen` has its own apply function because one text sets three fields: enabled, address and
// port. The other keys each store straight into a single field.
const SettingKey<HttpSettings> kHttpKeys[] = {
    {.name = "listen",
     .type = SettingType::Text,
     .apply =
         [](const std::string& text, HttpSettings* settings, std::string* problem) {
             // ApplyHttpAddress also serves --http and does not know where its text came from, so
             // the key's name is put in front here.
             if (!ApplyHttpAddress(text, settings, problem)) {
                 *problem = "'listen': " + *problem;
                 return false;
             }
             return true;
         }},
    {.name = "token_file", .type = SettingType::Text, .store = StoreIn<&HttpSettings::tokenFile>},
    {.name = "max_connections",
     .type = SettingType::Whole,
     .low = 1,
     .high = 1000,
     .store = StoreIn<&HttpSettings::maxConnections>},
    {.name = "idle_timeout",
     .type = SettingType::Whole,
     .low = 5,
     .high = 3600,
     .store = StoreIn<&HttpSettings::idleSeconds>},
};

} // namespace

const SettingsTable<HttpSettings> kHttpSettingsTable = {.name = "http", .keys = kHttpKeys};

bool TokenFromFileText(const std::string& bytes, const std::string& path, std::string* token,
                       std::string* error) {
    // Without a line feed, find gives npos and substr takes the whole text.
    std::string line = bytes.substr(0, bytes.find('\n'));
    // Drops the carriage return of a CRLF file along with trailing blanks, so "abc \r" becomes
    // "abc". Blanks at the start stay part of the token.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    if (line.empty()) {
        *error = "http: token_file: the first line of " + path + " is empty";
        return false;
    }
    // Lengths are checked after trimming, and both limits are inclusive: 16 to 4096 bytes pass.
    // The empty line was handled earlier so that it gets its own message.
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

bool IsOpenAddress(const std::string& address) {
    return address == "127.0.0.1" || address == "::1";
}

bool ApplyHttpAddress(const std::string& text, HttpSettings* settings, std::string* error) {
    // Splits at the last colon, since an IPv6 address has colons of its own: [::1]:9731 gives
    // "[::1]" and "9731". A bare ::1 gives ":" and "1", and the colon left in the host brings the
    // message about brackets.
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
    // Replaced before the numeric check, which would refuse the name, and stored in the form
    // IsOpenAddress recognises.
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    if (!IsNumericAddress(host)) {
        // Quoted with its line ends escaped: a refusal stays one line.
        *error = QuotedForMessage(host) + " is no numeric IP address (or localhost)";
        return false;
    }
    char* end = nullptr;
    const long port = std::strtol(digits.c_str(), &end, 10);
    // The empty case needs its own test, because strtol then stops at the terminator just as it
    // does after a complete number. Digits too large for a long come back as LONG_MAX and fail the
    // range check.
    if (digits.empty() || *end != '\0' || port < 0 || port > 65535) {
        *error = "the port must be a number from 0 to 65535";
        return false;
    }
    // Nothing is written until every check has passed, so a refused address leaves the earlier
    // settings as they were.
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
    // Any result other than Read ends in false here, without looking at the table.
    return file == SettingsRead::Read &&
           ReadSettingsTable(root, path, kHttpSettingsTable, settings, error);
}

bool FinishHttpSettings(HttpSettings* settings, std::string* error) {
    // With no address there is nothing to serve, so the token file is not even opened and a bad
    // one does not matter.
    if (!settings->enabled) {
        return true;
    }
    // Clears any token from an earlier call, so the check below sees only what the file named now
    // provides.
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
    // A bad file is refused even when `address` would have replaced its listen value.
    if (!LoadHttpSettingsFile(configPath, settings, error)) {
        return false;
    }
    // Overrides just the address and port and turns the view on; token_file and the limits still
    // come from the file.
    if (!address.empty() && !ApplyHttpAddress(address, settings, error)) {
        *error = "--http: " + *error;
        return false;
    }
    return FinishHttpSettings(settings, error);
}
