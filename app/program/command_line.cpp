/*
 * Turns argv into a CommandLine by way of one table of options. ParseCommandLine splits each
 * argument into a name and a value, looks the name up and lets the row's function check and store
 * the value; conflicts between options are judged once all arguments are read. CommandLineHelp
 * prints the same table, so a row both parses and documents its option. ApplyToEnvironment is a
 * separate later step, which main takes only after a Run result, and it exports just the options
 * that stand for environment variables.
 */
#include "app/program/command_line.h"

#include "web/http_settings.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Both limits fit an int, which ReadCount's cast relies on. They are also written out in the error
// texts of their rows, so a change here has to be made there too.
constexpr long kMaxPasses = 1000000000;
constexpr long kMaxKeepDays = 36500;

// A null `argument` is what makes a row a switch: the parser then refuses a value and passes null
// to `apply`. Otherwise `apply` gets a non-empty string. An `apply` that returns false has to set
// `error`, since the parser returns at once without adding a message.
struct OptionRow {
    const char* name;     // "--passes"
    const char* argument; // "N"; null for a switch
    const char* help;
    // Stores `value` (null for a switch); false with `error` when the value is bad.
    bool (*apply)(CommandLine& line, const char* value, std::string* error);
};

// Reads a plain decimal from 1 to `most`; signs, spaces and trailing characters are refused,
// leading zeros are not ("007" gives 7). `out` is written only on success.
bool ReadCount(const char* value, long most, int* out) {
    long n = 0;
    const char* p = value;
    // Stops at the first value above `most`, so a long run of digits can't overflow n. With most
    // 36500, "3650000" stops at n = 365000 and the range test below refuses it.
    for (; *p >= '0' && *p <= '9' && n <= most; ++p) {
        n = n * 10 + (*p - '0');
    }
    // p == value catches text with no leading digit, such as "" or "-5"; a character left over
    // catches "12x".
    if (p == value || *p != '\0' || n < 1 || n > most) {
        return false;
    }
    *out = static_cast<int>(n);
    return true;
}

// Accepts digits, one comma, digits, at most 12 characters in all. Only the form is checked, not
// whether such a port exists.
bool IsPortSetting(const char* value) {
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr || comma == value || comma[1] == '\0') {
        return false;
    }
    // Only the first comma is let through, so "1,9" passes and "1,9,2" fails at its second comma.
    for (const char* p = value; *p != '\0'; ++p) {
        if (p != comma && (*p < '0' || *p > '9')) {
            return false;
        }
    }
    return std::strlen(value) <= 12;
}

// Row order is the order of the help text. The functions capture nothing, as a plain function
// pointer requires. In the switch rows the assignment itself yields the true that reports success.
// A repeated option overwrites its earlier value.
const OptionRow kOptions[] = {
    {.name = "--help",
     .argument = nullptr,
     .help = "show this help and end",
     .apply = [](CommandLine& l, const char*, std::string*) { return l.help = true; }},
    {.name = "--version",
     .argument = nullptr,
     .help = "show the program's version and end",
     .apply = [](CommandLine& l, const char*, std::string*) { return l.version = true; }},
    {.name = "--network",
     .argument = "FILE",
     .help = "the simulated network's description (as ZOLT_NETWORK)",
     .apply =
         [](CommandLine& l, const char* v, std::string*) {
             // The string is copied into the field, which matters because `v` may point into a
             // temporary that lasts for one turn of the parse loop.
             l.network = v;
             return true;
         }},
    {.name = "--port",
     .argument = "NUMBER,TYPE",
     .help = "the bus port, e.g. 1,9 (as ZOLT_PORT)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             if (!IsPortSetting(v)) {
                 *e = "--port takes NUMBER,TYPE, e.g. 1,9";
                 return false;
             }
             l.port = v;
             return true;
         }},
    {.name = "--serial",
     .argument = "PATH",
     .help = "the bus master on the serial port PATH (as ZOLT_SERIAL)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             if (v[0] == '\0') {
                 *e = "--serial takes the PATH of a serial port, e.g. /dev/ttyUSB0";
                 return false;
             }
             l.serial = v;
             return true;
         }},
    {.name = "--tags",
     .argument = "DIR",
     .help = "where the local tag files TAGD.0 to TAGD.99 are (default: the working directory)",
     .apply =
         [](CommandLine& l, const char* v, std::string*) {
             l.tags = v;
             return true;
         }},
    {.name = "--passes",
     .argument = "N",
     .help = "end after N passes of the scan cycle (as TRESSEL_PASSES)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             int n = 0;
             if (!ReadCount(v, kMaxPasses, &n)) {
                 *e = "--passes takes a number of passes from 1 to 1000000000";
                 return false;
             }
             l.passes = n;
             return true;
         }},
    {.name = "--history",
     .argument = "FILE",
     .help = "keep the readings in FILE (default: $XDG_DATA_HOME/tressel/history.sqlite)",
     .apply =
         [](CommandLine& l, const char* v, std::string*) {
             l.history = v;
             return true;
         }},
    {.name = "--no-history",
     .argument = nullptr,
     .help = "keep no history",
     .apply = [](CommandLine& l, const char*, std::string*) { return l.noHistory = true; }},
    {.name = "--keep-days",
     .argument = "N",
     .help = "delete readings older than N days (default 90)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             int n = 0;
             if (!ReadCount(v, kMaxKeepDays, &n)) {
                 *e = "--keep-days takes a number of days from 1 to 36500";
                 return false;
             }
             l.keepDays = n;
             return true;
         }},
    {.name = "--mqtt",
     .argument = "URL",
     .help = "publish readings to the MQTT broker at URL, mqtt://host:port or mqtts://host:port "
             "(see docs/mqtt.md)",
     .apply =
         [](CommandLine& l, const char* v, std::string*) {
             l.mqtt = v;
             return true;
         }},
    {.name = "--convert",
     .argument = "MODE",
     .help = "each: every thermometer converts on its own (default); together: one conversion "
             "for all of a segment, then only reads (as [scan] convert in tressel.toml)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             if (std::string_view(v) != "each" && std::string_view(v) != "together") {
                 *e = "--convert takes each or together";
                 return false;
             }
             l.convert = v;
             return true;
         }},
    {.name = "--http",
     .argument = "ADDRESS:PORT",
     .help = "serve the web view and /metrics at ADDRESS:PORT, e.g. 127.0.0.1:9731 "
             "(see docs/web.md)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             // The parsed settings are thrown away: the call serves to refuse a bad address here,
             // and the field keeps the text as given.
             HttpSettings checked;
             if (!ApplyHttpAddress(v, &checked, e)) {
                 *e = "--http: " + *e;
                 return false;
             }
             l.http = v;
             return true;
         }},
    {.name = "--check-config",
     .argument = nullptr,
     .help = "read every settings file as a start would, say what is wrong, and end (status 0 or "
             "1); neither the bus nor the history is touched",
     .apply = [](CommandLine& l, const char*, std::string*) { return l.checkConfig = true; }},
    {.name = "--log-format",
     .argument = "FORMAT",
     .help = "text: stderr lines as they are (default); json: one JSON object a line, with "
             "time, level, message and fields (as [log] format in tressel.toml)",
     .apply =
         [](CommandLine& l, const char* v, std::string* e) {
             if (std::string_view(v) != "text" && std::string_view(v) != "json") {
                 *e = "--log-format takes text or json";
                 return false;
             }
             l.logFormat = v;
             return true;
         }},
    {.name = "--headless",
     .argument = nullptr,
     .help = "run with no windows: readings on stdout, status and errors on stderr",
     .apply = [](CommandLine& l, const char*, std::string*) { return l.headless = true; }},
};

// Names must match exactly, with no abbreviations; null means unknown. The parser has already cut
// off any "=value".
const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& row : kOptions) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Run after the whole line is parsed, so the order in which the options were given makes no
// difference.
bool CheckConflicts(const CommandLine& line, std::string* error) {
    if (line.noHistory && line.history) {
        *error = "--history and --no-history exclude each other";
        return false;
    }
    if (line.noHistory && line.keepDays) {
        *error = "--keep-days has no history to keep with --no-history";
        return false;
    }
    return true;
}

// Falls back to the path as given when no absolute one can be formed. The file need not exist:
// "net.toml" in /srv becomes "/srv/net.toml".
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

} // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv, CommandLine* line,
                                   std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i] != nullptr ? argv[i] : "";
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so "--history=a=b" has the value "a=b". The value is
        // copied out before the name is cut short.
        if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionRow* row = FindOption(name);
        if (row == nullptr) {
            *error = name.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                             : "unexpected argument '" + name + "'";
            return CommandLineResult::BadUsage;
        }
        const char* value = nullptr;
        if (row->argument != nullptr) {
            if (inlineValue) {
                value = inlineValue->c_str();
            } else if (i + 1 < argc && argv[i + 1] != nullptr) {
                // Steps over the value so that the loop doesn't read it as an option. Whatever
                // comes next is taken, even if it starts with "--".
                value = argv[++i];
            } else {
                *error = name + " needs " + row->argument;
                return CommandLineResult::BadUsage;
            }
            // Catches "--tags=" as well as an empty next argument.
            if (value[0] == '\0') {
                *error = name + " needs " + row->argument;
                return CommandLineResult::BadUsage;
            }
        } else if (inlineValue) {
            *error = name + " takes no value";
            return CommandLineResult::BadUsage;
        }
        if (!row->apply(*line, value, error)) {
            return CommandLineResult::BadUsage;
        }
    }
    if (!CheckConflicts(*line, error)) {
        return CommandLineResult::BadUsage;
    }
    // Reached only when the whole line is valid, so "--help" with an unknown option is still
    // BadUsage. Help wins when --version is given too.
    if (line->help) {
        return CommandLineResult::ShowHelp;
    }
    return line->version ? CommandLineResult::ShowVersion : CommandLineResult::Run;
}

std::string CommandLineHelp() {
    std::string text = "Usage: tressel-sensor [OPTION]...\n"
                       "Monitors a Tressel network. With no option it opens its windows.\n\n";
    for (const OptionRow& row : kOptions) {
        std::string left = std::string("  ") + row.name;
        if (row.argument != nullptr) {
            left += std::string(" ") + row.argument;
        }
        // Pads the left column to 26 characters; an entry of 26 or more gets a single space
        // instead, so it never runs into its help text.
        left.resize(left.size() < 26 ? 26 : left.size() + 1, ' ');
        text += left + row.help + "\n";
    }
    text += "\nOptions win over ZOLT_NETWORK, ZOLT_PORT, ZOLT_SERIAL and TRESSEL_PASSES.\n"
            "Exit status: 0 ended normally, 1 a start-up check failed (with --check-config: a\n"
            "settings file is refused), 2 bad usage.\n";
    return text;
}

// Options not given leave their variables untouched; the final 1 in each setenv call replaces an
// inherited value. main gets here before it calls ReadRunSwitches.
void ApplyToEnvironment(const CommandLine& line) {
    if (line.network) {
        setenv("ZOLT_NETWORK", Absolute(*line.network).c_str(), 1);
    }
    if (line.serial) {
        setenv("ZOLT_SERIAL", Absolute(*line.serial).c_str(), 1);
        // Port 1 of the serial type, unless --port names the port itself.
        if (!line.port) {
            // Replaces an inherited ZOLT_PORT as well. With --port 2,6 this is skipped and the
            // next block sets "2,6".
            setenv("ZOLT_PORT", "1,6", 1);
        }
    }
    if (line.port) {
        setenv("ZOLT_PORT", line.port->c_str(), 1);
    }
    if (line.passes) {
        setenv("TRESSEL_PASSES", std::to_string(*line.passes).c_str(), 1);
    }
}
