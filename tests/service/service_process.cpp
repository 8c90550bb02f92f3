/*
 * Prepares runs of a program inside a scratch folder and takes apart the text they print. InFolder
 * builds the setup, RunToEnd passes it on and blocks until the child ends, and the captured output
 * can then be cut by Lines and read row by row with ParseReadingLine or CsvCells. The parsers hold
 * no state and report no errors: malformed text simply gives partial results.
 */
#include "tests/service/service_process.h"

#include <cstdlib>
#include <sstream>

ChildSetup InFolder(const ScratchFolder& folder, const std::vector<std::string>& args,
                    const std::vector<std::string>& settings) {
    ChildSetup setup;
    setup.args = args;
    setup.workDir = folder.Path();
    setup.inheritEnvironment = false;
    setup.set = {
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + folder.Path(),
        "XDG_RUNTIME_DIR=" + folder.Path(),
        "XDG_DATA_HOME=" + folder.Path() + "/data",
        "TZ=UTC",
        "LC_ALL=C",
    };
    // Added last because the last setting of a name wins, so a caller can override TZ or HOME.
    setup.set.insert(setup.set.end(), settings.begin(), settings.end());
    return setup;
}

Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const ScratchFolder& folder, const std::vector<std::string>& settings) {
    return RunChild(program, InFolder(folder, args, settings));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

ReadingLineFields ParseReadingLine(const std::string& line) {
    ReadingLineFields fields;
    std::istringstream in(line);
    for (const char* name : {"time", "sensor", "kind", "value", "unit", "status"}) {
        std::string text;
        in >> text;
        // On a line that is too short the extraction leaves `text` empty, so all six names are in
        // the map regardless.
        fields[name] = text == "-" ? "" : text;
    }
    std::string rest;
    std::getline(in, rest);
    for (std::size_t i = 0; i < rest.size();) {
        if (rest[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t equals = rest.find('=', i);
        if (equals == std::string::npos) {
            break;
        }
        std::string& value = fields[rest.substr(i, equals - i)];
        i = equals + 1;
        if (i < rest.size() && rest[i] == '"') {
            for (++i; i < rest.size() && rest[i] != '"'; ++i) {
                // The backslash is dropped and the next character taken as it is, so n="a\"b" m=2
                // gives a"b for n, and m is still found.
                if (rest[i] == '\\' && i + 1 < rest.size()) {
                    ++i;
                }
                value += rest[i];
            }
            ++i;
        } else {
            for (; i < rest.size() && rest[i] != ' '; ++i) {
                value += rest[i];
            }
        }
    }
    return fields;
}

std::vector<std::string> CsvCells(const std::string& row) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        // A doubled quote must be tested before a single one, which would end the quoting:
        // "a""b,c",d gives the cells a"b,c and d.
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else if (c != '\r' || quoted) {
            cells.back() += c;
        }
    }
    return cells;
}
