// tressel-history: looks into the history store the program keeps.
//
//   tressel-history [--history FILE] sensors
//   tressel-history [--history FILE] export [--sensor KEY]... [--from T] [--to T]
//                                           [--format csv|jsonl]
//   tressel-history [--history FILE] stats KEY [--from T] [--to T]
//   tressel-history [--history FILE] replace OLD-KEY NEW-KEY [--merge] [--dry-run]
//                                            [--alarms FILE]
//
// Exit status: 0 done, 1 a negative answer (no such sensor, nothing kept), 2 bad usage or a
// history file that cannot be read.
#include "core/time_argument.h"
#include "history/history_reader.h"
#include "history/history_store.h"
#include "history/sensor_replace.h"
#include "readings/alarms_file.h"
#include "readings/alarms_sensor_rename.h"
#include "readings/export_format.h"
#include "readings/reading_fields.h"
#include "readings/reading_line.h"
#include "readings/sensor_key.h"
#include "tools/tool_conventions.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// These values are the process's exit status, and the command functions return them straight to
// main.
constexpr int kDone = 0;
constexpr int kNegative = 1;
constexpr int kBadUsage = 2;

constexpr const char* kUsage =
    "Usage: tressel-history [--history FILE] COMMAND [OPTION]...\n"
    "Looks into the readings tressel-sensor keeps.\n\n"
    "Commands:\n"
    "  sensors                     every sensor: key, description, kind, first and last time,\n"
    "                              count of readings, last value\n"
    "  export [--sensor KEY]... [--from T] [--to T] [--format csv|jsonl]\n"
    "                              the readings in time order (default csv, with a header)\n"
    "  stats KEY [--from T] [--to T]\n"
    "                              count, min, max, mean and failed count of one sensor\n"
    "  replace OLD-KEY NEW-KEY [--merge] [--dry-run] [--alarms FILE]\n"
    "                              a replaced device's sensor: its readings, alarm events and\n"
    "                              alarm rules move to the new key (refused when the kinds\n"
    "                              differ, OLD-KEY has no history or NEW-KEY has some, unless\n"
    "                              --merge); --dry-run only says what would move; --alarms\n"
    "                              the rules' file (default: "
    "$XDG_CONFIG_HOME/tressel/alarms.toml)\n\n"
    "Options:\n"
    "  --history FILE              the history file (default:\n"
    "                              $XDG_DATA_HOME/tressel/history.sqlite)\n"
    "  --help                      show this help\n"
    "  --version                   show the version\n\n"
    "Times T: RFC 3339 with any offset (2024-03-01T08:00:00Z, 2024-03-01T09:00:00+01:00),\n"
    "local time (2024-03-01, 2024-03-01 09:00, 2024-03-01 09:00:30), or relative to now\n"
    "(now, -30m, -2h, -7d); --from is inclusive, --to exclusive.\n"
    "Exit status: 0 done, 1 no such sensor or nothing kept, 2 bad usage or unreadable file.\n";

// Holds what the command line said, for all commands alike. ReadArguments fills it without looking
// at which command was given, so options may stand before or after the command; main then refuses
// the combinations that do not fit.
struct Arguments {
    std::string history;
    std::string command;
    std::vector<std::string> operands;
    std::vector<std::string> sensors;
    // Only the time bounds are filled while reading arguments; Export adds the sensor keys to its
    // own copy.
    ReadingFilter range;
    std::string format = "csv";
    std::string alarms;
    bool merge = false;
    bool dryRun = false;
    bool help = false;
};

// Returns the status as well as printing, so that callers can report and leave in one statement.
int BadUsage(const std::string& message) {
    std::fprintf(stderr, "tressel-history: %s (see --help)\n", message.c_str());
    return kBadUsage;
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// -1 when the arguments are good, else the exit status after saying what is wrong.
int ReadArguments(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next word as the option's value and moves i past it, so the loop does not read
        // it again as an argument. A missing or empty word is refused, but one starting with '-'
        // is accepted, which is what lets "--from -2h" work.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            args->help = true;
        } else if (arg == "--history") {
            if (!value(&args->history)) {
                return BadUsage("--history needs FILE");
            }
        } else if (arg == "--merge") {
            args->merge = true;
        } else if (arg == "--dry-run") {
            args->dryRun = true;
        } else if (arg == "--alarms") {
            if (!value(&args->alarms)) {
                return BadUsage("--alarms needs FILE");
            }
        } else if (arg == "--sensor") {
            if (!value(&text)) {
                return BadUsage("--sensor needs KEY");
            }
            // The option may be repeated, and each key is added to the list.
            args->sensors.push_back(text);
        } else if (arg == "--from" || arg == "--to") {
            std::int64_t ms = 0;
            // The text set here serves when the value is missing; ParseTimeArgument is handed the
            // same string for its own reason.
            std::string problem = std::string("needs a time: ") + kTimeForms;
            if (!value(&text) || !ParseTimeArgument(text, NowMs(), &ms, &problem)) {
                return BadUsage(arg + " " + problem);
            }
            (arg == "--from" ? args->range.fromMs : args->range.toMs) = ms;
        } else if (arg == "--format") {
            if (!value(&args->format) || (args->format != "csv" && args->format != "jsonl")) {
                return BadUsage("--format takes csv or jsonl");
            }
        } else if (arg.rfind("-", 0) == 0) {
            // Comes after the known options, so whatever still starts with '-' is unknown. Values
            // of options do not get here, as they were skipped together with their option.
            return BadUsage("unknown option '" + arg + "'");
        } else if (args->command.empty()) {
            // The first bare word is the command and later ones are its operands: "stats K1" gives
            // command stats and operands[0] K1.
            args->command = arg;
        } else {
            args->operands.push_back(arg);
        }
    }
    return -1;
}

// Replaces tabs and line breaks by spaces in its own copy of the text, since either would shift
// the columns of the tab-separated sensor list or split its line.
std::string NoTabs(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// Prints one line per sensor below a header. A store that cannot be read and a store with no
// sensors give different exit statuses, 2 and 1.
int ListSensors(HistoryReader& reader) {
    std::vector<SensorSummary> sensors;
    std::string error;
    if (!reader.Sensors(&sensors, &error)) {
        std::fprintf(stderr, "tressel-history: %s\n", error.c_str());
        return kBadUsage;
    }
    if (sensors.empty()) {
        std::fprintf(stderr, "tressel-history: no readings kept yet\n");
        return kNegative;
    }
    std::printf("key\tdescription\tkind\tfirst\tlast\tcount\tlast value\n");
    for (const SensorSummary& s : sensors) {
        // A failed last reading shows the word "failed" in place of a value. Otherwise the unit
        // follows after a space, unless the formatter gave "-", which stands for no unit here.
        std::string last = FormatReadingValueField(s.last);
        if (s.last.status == ReadingStatus::Failed) {
            last = "failed";
        } else if (const std::string unit = FormatReadingUnitField(s.last); unit != "-") {
            last += " " + unit;
        }
        // The count is cast so that it matches %lld whatever integer type the summary uses.
        std::printf("%s\t%s\t%s\t%s\t%s\t%lld\t%s\n", s.key.c_str(), NoTabs(s.description).c_str(),
                    s.kind.c_str(), FormatUtcTime(s.firstMs).c_str(),
                    FormatUtcTime(s.lastMs).c_str(), static_cast<long long>(s.count), last.c_str());
    }
    return kDone;
}

// Streams the readings to stdout one at a time, so the whole export is never held in memory here.
int Export(HistoryReader& reader, const Arguments& args) {
    // All keys are checked before anything is written, so an unknown one leaves stdout empty
    // rather than with a header or part of an export. Without --sensor there is nothing to check
    // and the filter's key list stays empty.
    for (const std::string& key : args.sensors) {
        if (!reader.HasSensor(key)) {
            std::fprintf(stderr, "tressel-history: no sensor %s\n", key.c_str());
            return kNegative;
        }
    }
    ReadingFilter filter = args.range;
    filter.keys = args.sensors;
    const bool csv = args.format == "csv";
    if (csv) {
        std::fputs(CsvHeader().c_str(), stdout);
    }
    std::string error;
    // Declared outside the callback so that the CSV path reuses its storage from row to row; it
    // must be cleared each time because AppendCsvRow only appends.
    std::string text;
    const bool read = reader.ForEachReading(
        filter,
        [&](const Reading& reading) {
            text.clear();
            if (csv) {
                AppendCsvRow(reading, &text);
            } else {
                text = JsonLine(reading);
            }
            // A short write, as on a full disk, hands false back to ForEachReading.
            return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        },
        &error);
    if (!read) {
        std::fprintf(stderr, "tressel-history: %s\n", error.c_str());
        return kBadUsage;
    }
    return kDone;
}

// The kind the store keeps for `key`; a kind it does not know counts as a temperature, the
// finest resolution there is, so no figure loses places it has.
ReadingKind SensorKind(HistoryReader& reader, const std::string& key) {
    std::vector<SensorSummary> sensors;
    std::string error;
    // The default also stands when the sensors cannot be listed or the key is not among them.
    // Neither is reported, since the kind only decides how figures are printed.
    ReadingKind kind = ReadingKind::Temperature;
    if (reader.Sensors(&sensors, &error)) {
        for (const SensorSummary& s : sensors) {
            if (s.key == key) {
                ReadingKindFromName(s.kind, &kind);
            }
        }
    }
    return kind;
}

// Prints five lines, count, failed, min, max and mean, whether or not there are values to sum up,
// so a script can rely on their order.
int Stats(HistoryReader& reader, const Arguments& args) {
    if (args.operands.size() != 1) {
        return BadUsage("stats takes one sensor KEY");
    }
    SensorStats stats;
    std::string error;
    if (!reader.Stats(args.operands[0], args.range, &stats, &error)) {
        std::fprintf(stderr, "tressel-history: %s\n", error.c_str());
        return kNegative;
    }
    std::printf("count\t%lld\nfailed\t%lld\n", static_cast<long long>(stats.count),
                static_cast<long long>(stats.failed));
    // valued is tested rather than count, because readings can exist without one that has a value.
    // With count 3 and valued 0 the last three lines show "-" and the status is still 0.
    if (stats.valued > 0) {
        // Like every other output, at the resolution of what the sensor reads.
        const ReadingKind kind = SensorKind(reader, args.operands[0]);
        std::printf("min\t%s\nmax\t%s\nmean\t%s\n", FormatReadingValue(kind, stats.min).c_str(),
                    FormatReadingValue(kind, stats.max).c_str(),
                    FormatReadingValue(kind, stats.mean).c_str());
    } else {
        std::printf("min\t-\nmax\t-\nmean\t-\n");
    }
    // With no readings in the range the figures are printed all the same, and only the status says
    // that nothing was found.
    return stats.count > 0 ? kDone : kNegative;
}

// Moves one sensor's history and alarm rules to another key in three stages: try the rename on the
// rules' text, move the history, then rename in the rules' file. It takes the path and not a
// reader, and main calls it before opening one.
int Replace(const std::string& path, const Arguments& args) {
    if (args.operands.size() != 2) {
        return BadUsage("replace takes OLD-KEY and NEW-KEY");
    }
    const std::string& oldKey = args.operands[0];
    const std::string& newKey = args.operands[1];
    // Checked before either file is opened, so a malformed key counts as bad usage and nothing has
    // been touched.
    if (!IsSafeSensorKey(oldKey) || !IsSafeSensorKey(newKey)) {
        return BadUsage("a sensor key holds only letters, digits and '-'");
    }
    if (oldKey == newKey) {
        std::fprintf(stderr, "tressel-history: the old and the new key are the same\n");
        return kNegative;
    }
    // The rules are looked at first, so a file that cannot take the move refuses it all.
    const std::string alarmsPath = args.alarms.empty() ? DefaultAlarmsPath() : args.alarms;
    // Stays 0 when the rules' file cannot be opened; the history is then still moved.
    int rules = 0;
    if (std::ifstream in(alarmsPath, std::ios::binary); in) {
        std::stringstream text;
        text << in.rdbuf();
        std::string edited;
        std::string error;
        // A trial run in memory: the edited text is dropped, and only the verdict and the number
        // of rules are used.
        if (!RenameAlarmSensor(text.str(), oldKey, newKey, &edited, &rules, &error)) {
            std::fprintf(stderr, "tressel-history: %s: %s\n", alarmsPath.c_str(), error.c_str());
            return kNegative;
        }
    }
    // Gets the dry-run flag itself, so its checks and counts apply to a dry run too.
    const SensorReplaceResult result =
        ReplaceSensorHistory(path, oldKey, newKey, args.merge, args.dryRun);
    if (result.outcome != SensorReplaceResult::Done) {
        std::fprintf(stderr, "tressel-history: %s\n", result.why.c_str());
        // A refusal is a negative answer and gives 1; any other failure gives 2, like a history
        // file that cannot be read.
        return result.outcome == SensorReplaceResult::Refused ? kNegative : kBadUsage;
    }
    if (!args.dryRun) {
        // Comes after the history has moved, so a refused move leaves the rules as they were. The
        // count is taken anew from the file as it is edited.
        const std::string error = RenameAlarmSensorInFile(alarmsPath, oldKey, newKey, &rules);
        if (!error.empty()) {
            // The history is not moved back at this point, so the message says which half was
            // done.
            std::fprintf(stderr, "tressel-history: history moved, alarm rules not: %s\n",
                         error.c_str());
            return kNegative;
        }
    }
    // In a dry run the number of rules comes from the trial rename above. The temporary string
    // behind the "merged" text lives until the end of this call, so its c_str() stays valid while
    // printf uses it.
    std::printf("%s %lld readings, %lld alarm events and %d alarm rules from %s to %s%s\n",
                args.dryRun ? "would move" : "moved", static_cast<long long>(result.readingsMoved),
                static_cast<long long>(result.alarmEventsMoved), rules, oldKey.c_str(),
                newKey.c_str(),
                result.readingsAtNewKey > 0
                    ? (" (merged with its " + std::to_string(result.readingsAtNewKey) + ")").c_str()
                    : "");
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    // --version anywhere answers that, as every tool does.
    if (!AnyArgument(argc - 1, argv + 1, IsHelpArgument) &&
        AnyArgument(argc - 1, argv + 1, IsVersionArgument)) {
        // Reached only when no help argument is present, so help wins when both are given.
        PrintToolVersion("tressel-history");
        return kDone;
    }
    Arguments args;
    // Any status from 0 up means the arguments were refused and the message is already printed; -1
    // means go on.
    if (const int status = ReadArguments(argc, argv, &args); status >= 0) {
        return status;
    }
    // Tested before the command is checked, so --help works without one.
    if (args.help) {
        std::fputs(kUsage, stdout);
        return kDone;
    }
    if (args.command != "sensors" && args.command != "export" && args.command != "stats" &&
        args.command != "replace") {
        // With an empty command there is no name to quote, hence the two messages.
        return BadUsage(args.command.empty() ? "no command"
                                             : "unknown command '" + args.command + "'");
    }
    // The checks from here on refuse options that the chosen command would otherwise silently
    // ignore.
    if (args.command != "replace" && (args.merge || args.dryRun || !args.alarms.empty())) {
        return BadUsage("--merge, --dry-run and --alarms belong to replace");
    }
    // stats and replace are left out because they check the number of operands themselves.
    if (args.command != "stats" && args.command != "replace" && !args.operands.empty()) {
        return BadUsage("unexpected argument '" + args.operands[0] + "'");
    }
    if (args.command != "export" && (!args.sensors.empty() || args.format != "csv")) {
        return BadUsage("--sensor and --format belong to export");
    }
    // export is the one command besides stats that uses the time range.
    if ((args.command == "sensors" || args.command == "replace") &&
        (args.range.fromMs || args.range.toMs)) {
        return BadUsage("--from and --to belong to export and stats");
    }
    const std::string path = args.history.empty() ? DefaultHistoryPath() : args.history;
    // Goes its own way before the reader is opened, so this process holds no reader on the file
    // while the history is moved.
    if (args.command == "replace") {
        return Replace(path, args);
    }
    std::string error;
    // The reader is owned here and lent to the command functions by reference, so it closes when
    // main returns.
    std::unique_ptr<HistoryReader> reader = HistoryReader::Open(path, &error);
    if (reader == nullptr) {
        std::fprintf(stderr, "tressel-history: %s\n", error.c_str());
        return kBadUsage;
    }
    if (args.command == "sensors") {
        return ListSensors(*reader);
    }
    // The command can only be export or stats here: unknown names were refused above, and sensors
    // and replace have already returned.
    return args.command == "export" ? Export(*reader, args) : Stats(*reader, args);
}
