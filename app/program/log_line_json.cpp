#include "app/program/log_line_json.h"

#include "core/utc_time.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::string_view kProgramPrefix = "tressel-sensor: ";

struct LevelWording {
    std::string_view words; // lower case: the message is matched without regard to case
    const char* level;
};
// The first row whose words the message holds gives its level; none: "info". Errors are what
// ends the start (bad usage, a refused setting, a bus that cannot be set up); warnings what the
// program goes on without (a setting it ignores, also a refused one it goes on without); a message
// only naming an error comes last.
constexpr std::array<LevelWording, 18> kLevels = {{
    {.words = "is ignored", .level = "warning"},
    {.words = "goes on without", .level = "warning"},
    {.words = "no alarms are evaluated", .level = "warning"},
    {.words = "passed over", .level = "warning"},
    {.words = "(see --help)", .level = "error"},
    {.words = "unknown setting", .level = "error"},
    {.words = " must be ", .level = "error"},
    {.words = "is not a folder", .level = "error"},
    {.words = "end program", .level = "error"},
    {.words = "cannot", .level = "warning"},
    {.words = "could not", .level = "warning"},
    {.words = "failed", .level = "warning"},
    {.words = "refused", .level = "warning"},
    {.words = "dropped as new ones come", .level = "warning"},
    {.words = "reconnecting", .level = "warning"},
    {.words = "not available", .level = "warning"},
    {.words = "aborting", .level = "warning"},
    {.words = "error", .level = "error"},
}};

struct ComponentPrefix {
    std::string_view prefix;
    const char* component;
};
// What part of the program speaks, by how its message begins.
constexpr std::array<ComponentPrefix, 5> kComponents = {{
    {.prefix = "http: ", .component = "http"},
    {.prefix = "MQTT ", .component = "mqtt"},
    {.prefix = "history file ", .component = "history"},
    {.prefix = "web view ", .component = "http"},
    {.prefix = "cannot write the transcript", .component = "transcript"},
}};

// The length of the UTF-8 sequence at `text[at]`, or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

void AppendJsonString(std::string_view text, std::string* out) {
    *out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const auto u = static_cast<unsigned char>(text[at]);
        if (u < 0x80) {
            if (u == '"' || u == '\\') {
                *out += '\\';
                *out += text[at];
            } else if (u < 0x20 || u == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                *out += escape;
            } else {
                *out += text[at];
            }
            ++at;
        } else if (const std::size_t length = Utf8Length(text, at); length > 0) {
            out->append(text.substr(at, length));
            at += length;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u); // its Latin-1 character
            *out += escape;
            ++at;
        }
    }
    *out += '"';
}

} // namespace

std::string LogLineJson(std::int64_t timeMs, std::string_view line) {
    const bool ours = line.substr(0, kProgramPrefix.size()) == kProgramPrefix;
    const std::string_view message = ours ? line.substr(kProgramPrefix.size()) : line;
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const char* level = "info";
    for (const LevelWording& row : kLevels) {
        if (lower.find(row.words) != std::string::npos) {
            level = row.level;
            break;
        }
    }
    std::string out = "{\"time\":\"" + core::FormatUtcTime(timeMs) + "\",\"level\":\"" + level +
                      "\",\"message\":";
    AppendJsonString(message, &out);
    out += ",\"fields\":{";
    if (ours) {
        out += "\"program\":\"tressel-sensor\"";
        for (const ComponentPrefix& row : kComponents) {
            if (message.substr(0, row.prefix.size()) == row.prefix) {
                out += std::string(",\"component\":\"") + row.component + "\"";
                break;
            }
        }
    }
    return out + "}}\n";
}
