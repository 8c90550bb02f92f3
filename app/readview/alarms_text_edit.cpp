/*
 * Edits the alarms file as text, so that comments and number forms outside the changes survive.
 * EditAlarmsText compares each [[alarm]] table with the typed rule of its sensor, collects the
 * differences as byte splices, applies them and appends tables for new sensors. The result is
 * parsed again and must hold exactly the wanted rules before it is handed over. SaveAlarmsInPlace
 * wraps this with reading the file and replacing it through a temporary one.
 */
#include "app/readview/alarms_text_edit.h"

#include "readings/alarm_rule.h"
#include "readings/alarms_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// Also the order in which keys are written. A field not listed here would be neither checked nor
// saved.
constexpr TypedAlarmRule::Field kFields[] = {TypedAlarmRule::Low, TypedAlarmRule::High,
                                             TypedAlarmRule::Hysteresis,
                                             TypedAlarmRule::NoReadingSeconds};

// A change of the text: `length` bytes at `offset` become `replacement`.
struct Splice {
    // Counted in the original text, not in a partly edited one. A length of 0 inserts; an empty
    // replacement removes.
    std::size_t offset;
    std::size_t length;
    std::string replacement;
};

struct Lines {
    explicit Lines(const std::string& text) : text(text) {
        starts.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                starts.push_back(i + 1);
            }
        }
    }
    // Offset of 1-based `line`'s start.
    std::size_t Start(std::uint32_t line) const {
        return line >= 1 && line <= starts.size() ? starts[line - 1] : text.size();
    }
    // Offset just past 1-based `line`'s line feed (or the text's end).
    std::size_t End(std::uint32_t line) const {
        return line < starts.size() ? starts[line] : text.size();
    }
    // Offset of the 1-based `column` (counted in characters, as the parser does) on `line`.
    std::size_t At(std::uint32_t line, std::uint32_t column) const {
        // Columns and bytes differ after a non-ASCII character: on a line starting with a two-byte
        // letter, column 2 is two bytes in, not one.
        std::size_t offset = Start(line);
        for (std::uint32_t c = 1; c < column && offset < text.size() && text[offset] != '\n'; ++c) {
            ++offset;
            while (offset < text.size() &&
                   (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
                ++offset; // the rest of a UTF-8 character
            }
        }
        return offset;
    }
    const std::string& text;
    std::vector<std::size_t> starts;
};

// Letters and the underscore are included for forms such as 0x1F, 1e3, inf and 1_000. A space, a
// comma, a '#' or a line end stops the scan, so a comment behind the number is not touched.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '+' || c == '-' || c == '.';
}

// The number `typed` stands for, read as the settings table reads it.
std::optional<double> NumberOf(const std::string& typed) {
    double value = 0;
    std::string plain = typed;
    // std::from_chars takes a leading minus but no plus, so "+5" is read as "5".
    if (!plain.empty() && plain.front() == '+') {
        plain.erase(0, 1);
    }
    const auto [end, problem] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Text left over after the number makes the whole cell invalid: "12x" is not read as 12.
    if (problem != std::errc() || end != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return value;
}

// A number of the file at `node`, or none.
std::optional<double> NumberAt(const toml::node* node) {
    if (node == nullptr) {
        return std::nullopt;
    }
    if (const auto* floating = node->as_floating_point()) {
        return floating->get();
    }
    // Whole numbers count as well, so `low = 5` and `low = 5.0` compare as the same value.
    if (const auto* integer = node->as_integer()) {
        return static_cast<double>(integer->get());
    }
    return std::nullopt;
}

// `typed` as the file writes it: as typed when the format reads it as the same number, else in
// its shortest plain form.
std::string FileNumber(const std::string& typed, double value) {
    try {
        // Lets the parser itself judge the typed form. "21.50" is kept as it is; ".5" is a number
        // to std::from_chars but not to TOML, so it is written as 0.5.
        const toml::table probe = toml::parse("v = " + typed);
        if (const std::optional<double> read = NumberAt(probe.get("v")); read && *read == value) {
            return typed;
        }
    } catch (const toml::parse_error&) {
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string QuotedKey(const std::string& key) {
    std::string quoted = "\"";
    for (const char c : key) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The value of `field` in `rule`: none for an empty cell; a hysteresis of none is 0.
std::optional<double> TypedValue(const TypedAlarmRule& rule, TypedAlarmRule::Field field) {
    const auto& typed = rule.fields[field];
    std::optional<double> value = typed ? NumberOf(*typed) : std::nullopt;
    if (field == TypedAlarmRule::Hysteresis && !value) {
        value = 0;
    }
    return value;
}

// Gives a missing hysteresis the same 0 as TypedValue does, so an empty cell and an absent key
// compare equal and cause no edit.
std::optional<double> FileValue(const toml::table& table, TypedAlarmRule::Field field) {
    std::optional<double> value = NumberAt(table.get(AlarmFieldKey(field)));
    if (field == TypedAlarmRule::Hysteresis && !value) {
        value = 0;
    }
    return value;
}

// The field must hold a valid number, since both optionals are dereferenced untested.
// EditAlarmsText checks the numbers first, and callers come here only for filled cells.
std::string FieldLine(const TypedAlarmRule& rule, TypedAlarmRule::Field field,
                      const std::string& indent) {
    return indent + AlarmFieldKey(field) + " = " +
           FileNumber(*rule.fields[field], *NumberOf(*rule.fields[field])) + "\n";
}

// The hysteresis is left out on purpose: without a limit or a no-reading time there is no alarm,
// the same test as in the dialog's ReadTable.
bool HasRule(const TypedAlarmRule& rule) {
    return rule.fields[TypedAlarmRule::Low] || rule.fields[TypedAlarmRule::High] ||
           rule.fields[TypedAlarmRule::NoReadingSeconds];
}

// The changes that turn the table `table` of the file into `rule`.
void EditTable(const Lines& lines, const toml::table& table, const TypedAlarmRule& rule,
               std::vector<Splice>* splices) {
    // Ends as the line of the table's lowest key, below which new keys go. The maximum is needed
    // because the parser's table is sorted by key, not by place in the file.
    std::uint32_t lastLine = table.get("sensor")->source().begin.line;
    for (const auto& [key, node] : table) {
        lastLine = std::max(lastLine, node.source().begin.line);
    }
    const std::size_t lastStart = lines.Start(lastLine);
    // New lines copy the indentation of that last key's line.
    const std::string indent =
        lines.text.substr(lastStart, lines.text.find_first_not_of(" \t", lastStart) - lastStart);
    std::string added;
    for (const TypedAlarmRule::Field field : kFields) {
        const std::optional<double> now = TypedValue(rule, field);
        // Compares values, not text: `low = 5.0` in the file against a typed "5" is no change.
        if (now == FileValue(table, field)) {
            continue; // as it is, in the form it was written
        }
        const toml::node* node = table.get(AlarmFieldKey(field));
        // An empty cell compared equal to the missing key above, so the cell is filled here.
        if (node == nullptr) {
            added += FieldLine(rule, field, indent);
        } else if (!rule.fields[field]) {
            // The cell was emptied: the key's whole line goes, with a comment that stands on it.
            const std::uint32_t line = node->source().begin.line;
            splices->push_back({lines.Start(line), lines.End(line) - lines.Start(line), {}});
        } else {
            // Replaces just the number, so the key, the spacing and a comment on the line stay.
            const std::size_t begin =
                lines.At(node->source().begin.line, node->source().begin.column);
            std::size_t end = begin;
            while (end < lines.text.size() && IsNumberChar(lines.text[end])) {
                ++end;
            }
            splices->push_back({begin, end - begin, FileNumber(*rule.fields[field], *now)});
        }
    }
    if (!added.empty()) {
        const std::size_t at = lines.End(lastLine);
        // The last key may stand on a final line without a line feed; the new key must not be
        // joined to it.
        const bool feed = at > 0 && lines.text[at - 1] != '\n';
        splices->push_back({at, 0, (feed ? "\n" : "") + added});
    }
}

// The lines of `table` from its [[alarm]] header to its last key.
Splice RemovedTable(const Lines& lines, const toml::table& table) {
    std::uint32_t first = table.get("sensor")->source().begin.line;
    std::uint32_t last = first;
    for (const auto& [key, node] : table) {
        first = std::min(first, node.source().begin.line);
        last = std::max(last, node.source().begin.line);
    }
    while (first > 1) {
        const std::size_t start = lines.Start(first);
        const std::size_t text = lines.text.find_first_not_of(" \t", start);
        if (text != std::string::npos && lines.text.compare(text, 2, "[[") == 0) {
            break;
        }
        --first;
    }
    // With the blank line that parted it from the table before.
    if (first > 1) {
        const std::size_t start = lines.Start(first - 1);
        // The carriage return is skipped too, so a blank line ending in CR LF is recognised.
        const std::size_t text = lines.text.find_first_not_of(" \t\r", start);
        if (text == std::string::npos || lines.text[text] == '\n') {
            --first;
        }
    }
    return {lines.Start(first), lines.End(last) - lines.Start(first), {}};
}

std::string NewTable(const TypedAlarmRule& rule) {
    std::string table = "\n[[alarm]]\nsensor = " + QuotedKey(rule.sensorKey) + "\n";
    for (const TypedAlarmRule::Field field : kFields) {
        // A typed hysteresis of 0 is not written, as a missing key means the same.
        if (rule.fields[field] &&
            !(field == TypedAlarmRule::Hysteresis && TypedValue(rule, field) == 0.0)) {
            table += FieldLine(rule, field, "");
        }
    }
    return table;
}

// Checks both directions: each wanted rule must be found with equal values, and the equal count
// shows that the file holds no further ones. Rows without an alarm are not counted.
bool SameRules(const std::vector<AlarmRule>& read, const std::vector<TypedAlarmRule>& wanted) {
    std::size_t count = 0;
    for (const TypedAlarmRule& rule : wanted) {
        if (!HasRule(rule)) {
            continue;
        }
        ++count;
        const AlarmRule* found = FindRule(read, rule.sensorKey);
        if (found == nullptr || found->low != TypedValue(rule, TypedAlarmRule::Low) ||
            found->high != TypedValue(rule, TypedAlarmRule::High) ||
            found->hysteresis != TypedValue(rule, TypedAlarmRule::Hysteresis) ||
            found->noReadingSeconds != TypedValue(rule, TypedAlarmRule::NoReadingSeconds)) {
            return false;
        }
    }
    return count == read.size();
}

} // namespace

// Used both to look values up and to write lines, so the names must be the keys ParseAlarms reads.
const char* AlarmFieldKey(TypedAlarmRule::Field field) {
    switch (field) {
    case TypedAlarmRule::Low:
        return "low";
    case TypedAlarmRule::High:
        return "high";
    case TypedAlarmRule::Hysteresis:
        return "hysteresis";
    case TypedAlarmRule::NoReadingSeconds:
    case TypedAlarmRule::FieldCount:
        break;
    }
    return "no-reading-seconds";
}

bool EditAlarmsText(const std::string& text, const std::vector<TypedAlarmRule>& rules,
                    std::string* edited, std::string* error) {
    // Done before all else, because the steps below dereference the converted numbers without a
    // test.
    for (const TypedAlarmRule& rule : rules) {
        for (const TypedAlarmRule::Field field : kFields) {
            if (rule.fields[field] && !NumberOf(*rule.fields[field])) {
                *error = "sensor '" + rule.sensorKey + "': '" + *rule.fields[field] +
                         "' is not a number";
                return false;
            }
        }
    }
    // Must come before the plain parse: toml::parse throws on bad syntax, and the loop below takes
    // each entry to be a table with a `sensor` string.
    const AlarmsFileResult current = ParseAlarms(text, "alarms.toml");
    if (!current.ok) {
        *error = current.error;
        return false;
    }
    // Parsed again for the line and column of each node, which the splices are computed from.
    const toml::table root = toml::parse(text);
    const Lines lines(text);
    std::vector<Splice> splices;
    std::vector<std::string> inFile;
    if (const toml::array* alarms = root["alarm"].as_array()) {
        for (const toml::node& entry : *alarms) {
            const toml::table& table = *entry.as_table();
            const std::string key = table.get("sensor")->as_string()->get();
            inFile.push_back(key);
            const auto wanted = std::find_if(rules.begin(), rules.end(), [&](const auto& rule) {
                return rule.sensorKey == key;
            });
            // Entries of sensors without a row, or whose row has no limit and no no-reading time,
            // are removed.
            if (wanted == rules.end() || !HasRule(*wanted)) {
                splices.push_back(RemovedTable(lines, table));
            } else {
                EditTable(lines, table, *wanted, &splices);
            }
        }
    }
    std::string appended;
    for (const TypedAlarmRule& rule : rules) {
        if (HasRule(rule) &&
            std::find(inFile.begin(), inFile.end(), rule.sensorKey) == inFile.end()) {
            appended += NewTable(rule);
        }
    }
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        // From the end, so offsets stay true; at one offset a removal before an
        // insertion, which then lands in front of what followed the removed lines.
        return a.offset != b.offset ? a.offset > b.offset : a.length > b.length;
    });
    std::string result = text;
    for (const Splice& splice : splices) {
        // With splices at offsets 40 and 10, the one at 40 is applied first, so 10 still points at
        // the same byte.
        result.replace(splice.offset, splice.length, splice.replacement);
    }
    if (!appended.empty()) {
        // NewTable begins with a line feed. After a text without a final one, that would merely
        // end the last line and leave no blank line before the header.
        if (!result.empty() && result.back() != '\n') {
            result += '\n';
        }
        result += appended;
    }
    const AlarmsFileResult check = ParseAlarms(result, "alarms.toml");
    // `edited` is set only past this test, so a caller never gets a text that reads back
    // differently from the table.
    if (!check.ok || !SameRules(check.rules, rules)) {
        *error = check.ok ? "the edited file would not hold the rules of the table"
                          : "the edited file would not load: " + check.error;
        return false;
    }
    *edited = std::move(result);
    return true;
}

// Gives back an empty string on success, else the message to show.
std::string SaveAlarmsInPlace(const std::string& path, const std::vector<TypedAlarmRule>& rules) {
    std::error_code missing;
    std::string text;
    const bool existed = std::filesystem::exists(path, missing);
    if (existed) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream read;
        read << file.rdbuf();
        // Tests `file`, not `read`: copying an empty file sets the failure bit of `read`, though
        // nothing went wrong.
        if (!file) {
            return path + ": cannot be read (the file was left as it is)";
        }
        text = read.str();
        // Parsed here under the real path so that the message names it; EditAlarmsText uses a
        // fixed name.
        const AlarmsFileResult existing = ParseAlarms(text, path);
        if (!existing.ok) {
            return existing.error + " (the file was left as it is)";
        }
    } else {
        text = FormatAlarms({});
    }
    std::string edited;
    std::string error;
    if (!EditAlarmsText(text, rules, &edited, &error)) {
        return path + ": " + error;
    }
    // `existed` matters: a new file is written even when it holds no rules.
    if (existed && edited == text) {
        return {}; // nothing changed: the file is not written at all
    }
    const std::filesystem::path target(path);
    std::error_code failed;
    // A bare file name has no parent, and creating a directory with an empty name would fail.
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), failed);
        if (failed) {
            return target.parent_path().string() + ": " + failed.message();
        }
    }
    // Placed beside the target, so the rename stays within one directory and the old file remains
    // whole until the new one is complete.
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << edited;
        // Flushed before the test, so that a full disk shows here and not unnoticed when the
        // stream closes. The block ends before the rename, so the file is closed by then.
        file.flush();
        if (!file) {
            std::remove(temporary.c_str());
            return temporary + ": cannot be written";
        }
    }
    std::filesystem::rename(temporary, target, failed);
    if (failed) {
        std::remove(temporary.c_str());
        return path + ": " + failed.message();
    }
    return {};
}
