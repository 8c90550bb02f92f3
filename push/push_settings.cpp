/*
 * Reads one pusher's table from the configuration file, checks it in stages and fills in secrets
 * kept in separate files. The two tables share their keys and the check between keys, and differ
 * only in the rule for url. LoadPushSettings first has the table read and only then opens the
 * secret files, since FinishKeys tells password from password_file by which of the two is set. A
 * refusal returns false, and settings may then be partly filled.
 */
#include "push/push_settings.h"

#include "settings/settings_file.h"
#include "settings/settings_table.h"

#include <cstdint>
#include <fstream>

namespace {

bool ApplyUrl(const std::string& text, PushSettings* settings, std::string* problem) {
    const bool http = text.rfind("http://", 0) == 0;
    if (!http && text.rfind("https://", 0) != 0) {
        *problem = "'url' must start with http:// or https://";
        return false;
    }
    const std::size_t hostStart = text.find("//") + 2;
    // The authority runs up to the first /, ? or #: with db:8086/write after the slashes it is
    // db:8086, and with /write alone it is empty and refused below. Without such a character the
    // count is huge and substr stops at the end of the text.
    const std::string authority =
        text.substr(hostStart, text.find_first_of("/?#", hostStart) - hostStart);
    if (authority.empty()) {
        *problem = "'url' names no host";
        return false;
    }
    if (authority.find('@') != std::string::npos) {
        // A password in the URL would be shown wherever the URL is.
        *problem = "'url' must not hold a user or password: set username and password_file";
        return false;
    }
    settings->url = text;
    // Only an accepted url turns the pusher on; FinishKeys relies on this flag to notice
    // credentials without one.
    settings->enabled = true;
    return true;
}

bool ApplyInfluxUrl(const std::string& text, PushSettings* settings, std::string* problem) {
    if (!ApplyUrl(text, settings, problem)) {
        return false;
    }
    const std::size_t hostStart = text.find("//") + 2;
    const std::size_t pathStart = text.find('/', hostStart);
    const std::string path = pathStart == std::string::npos
                                 ? ""
                                 : text.substr(pathStart, text.find('?', pathStart) - pathStart);
    const std::size_t query = text.find('?');
    // The added & lets one search find p as the first parameter or a later one: ?p=x becomes &p=x.
    // A name that merely ends in p, as in &rp=x, does not match.
    if (query != std::string::npos &&
        ("&" + text.substr(query + 1)).find("&p=") != std::string::npos) {
        *problem = "'url' must not hold a password (p=): set username and password_file";
        return false;
    }
    // The match is exact, so /write/ is refused.
    if (path != "/write" && path != "/api/v2/write") {
        *problem = "'url' must end in /write (1.x, ?db=...) or /api/v2/write (2.x, "
                   "?org=...&bucket=...)";
        return false;
    }
    return true;
}

// The lower bounds matter elsewhere: libcurl takes a timeout of 0 as no limit, and a
// retry_max_seconds of 0 would leave StorePusher no pause between tries.
template <bool (*kApplyUrl)(const std::string&, PushSettings*, std::string*)>
constexpr SettingKey<PushSettings> kKeys[] = {
    {.name = "url", .type = SettingType::Text, .apply = kApplyUrl},
    {.name = "batch_size",
     .type = SettingType::Whole,
     .low = 1,
     .high = 100000,
     .store = StoreIn<&PushSettings::batchSize>},
    {.name = "timeout_seconds",
     .type = SettingType::Whole,
     .low = 1,
     .high = 600,
     .store = StoreIn<&PushSettings::timeoutSeconds>},
    {.name = "retry_max_seconds",
     .type = SettingType::Whole,
     .low = 1,
     .high = 3600,
     .store = StoreIn<&PushSettings::retryMaxSeconds>},
    {.name = "username", .type = SettingType::Text, .store = StoreIn<&PushSettings::username>},
    {.name = "password", .type = SettingType::Text, .store = StoreIn<&PushSettings::password>},
    {.name = "password_file",
     .type = SettingType::Text,
     .store = StoreIn<&PushSettings::passwordFile>},
    {.name = "token", .type = SettingType::Text, .store = StoreIn<&PushSettings::token>},
    {.name = "token_file", .type = SettingType::Text, .store = StoreIn<&PushSettings::tokenFile>},
    {.name = "ca_file", .type = SettingType::Text, .store = StoreIn<&PushSettings::caFile>},
};

// What holds between keys: one way of signing in, a password with a user.
bool FinishKeys(const toml::table& table, const std::string& path, PushSettings* settings,
                std::string* error) {
    // Puts the key's place in the file before the message when the table has that key, else just
    // the path.
    const auto refuse = [&](const char* key, const char* problem) {
        const toml::node* node = table.get(key);
        *error = (node != nullptr ? SettingsPlace(path, *node) : path + ": ") + problem;
        return false;
    };
    if (!settings->password.empty() && !settings->passwordFile.empty()) {
        return refuse("password_file", "set 'password' or 'password_file', not both");
    }
    if (!settings->token.empty() && !settings->tokenFile.empty()) {
        return refuse("token_file", "set 'token' or 'token_file', not both");
    }
    const bool basic = !settings->username.empty();
    const bool password = !settings->password.empty() || !settings->passwordFile.empty();
    const bool token = !settings->token.empty() || !settings->tokenFile.empty();
    // A username without a password passes; the reverse does not, because HttpPost uses the
    // password only when there is a username.
    if (password && !basic) {
        return refuse(settings->password.empty() ? "password_file" : "password",
                      "a password needs 'username'");
    }
    if (basic && token) {
        return refuse("username", "set 'username' (basic auth) or a token, not both");
    }
    if (!settings->enabled && (basic || token || !settings->caFile.empty())) {
        return refuse("username", "'url' is missing");
    }
    return true;
}

// The first line of a secret's file, trailing blanks dropped; the secret itself never goes
// into a message.
bool ReadSecretFile(const std::string& file, const char* what, std::string* secret,
                    std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = std::string(what) + ": cannot read " + file;
        return false;
    }
    std::string line;
    std::getline(in, line);
    // getline removes the line feed but leaves the carriage return of a CRLF file, which would
    // become part of the secret. Leading blanks are kept.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    if (line.empty()) {
        *error = std::string(what) + ": the first line of " + file + " is empty";
        return false;
    }
    for (const char c : line) {
        // Without the cast, bytes above 0x7f would be negative where char is signed, and a UTF-8
        // secret would be refused as holding control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            *error =
                std::string(what) + ": the first line of " + file + " holds a control character";
            return false;
        }
    }
    *secret = line;
    return true;
}

} // namespace

const SettingsTable<PushSettings> kRemoteWriteSettingsTable = {
    .name = "remote_write", .keys = kKeys<ApplyUrl>, .finish = FinishKeys};
const SettingsTable<PushSettings> kInfluxSettingsTable = {
    .name = "influx", .keys = kKeys<ApplyInfluxUrl>, .finish = FinishKeys};

bool LoadPushSettings(const std::string& path, const SettingsTable<PushSettings>& table,
                      PushSettings* settings, std::string* error) {
    toml::table root;
    switch (ReadSettingsFile(path, &root, error)) {
    case SettingsRead::Missing:
        // No file is no error: settings keep the values they came with, so by default the pusher
        // stays off.
        return true;
    case SettingsRead::Failed:
        return false;
    case SettingsRead::Read:
        break;
    }
    if (!ReadSettingsTable(root, path, table, settings, error)) {
        return false;
    }
    const std::string name = table.name;
    if (!settings->passwordFile.empty() &&
        !ReadSecretFile(settings->passwordFile, (name + ": password_file").c_str(),
                        &settings->password, error)) {
        return false;
    }
    if (!settings->tokenFile.empty() &&
        !ReadSecretFile(settings->tokenFile, (name + ": token_file").c_str(), &settings->token,
                        error)) {
        return false;
    }
    return true;
}

// Without a ? find returns npos and the whole URL is kept.
std::string ShownUrl(const std::string& url) {
    return url.substr(0, url.find('?'));
}
