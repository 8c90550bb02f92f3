// Runs tressel-sensor or tressel-history as a child process with arguments, in a scratch folder
// of its own (working directory, port locks, default history), and collects stdout, stderr and
// the exit status; a running child can be signalled (SIGTERM, SIGKILL) mid-run.
#pragma once

#include "tests/support/child_process.h"

#include <map>
#include <string>
#include <vector>

// A run in `folder` on a clean environment: PATH, HOME, and the folder as working directory,
// XDG_RUNTIME_DIR and XDG_DATA_HOME; UTC and the C locale; then `settings` ("NAME=value").
// No display.
ChildSetup InFolder(const ScratchFolder& folder, const std::vector<std::string>& args,
                    const std::vector<std::string>& settings = {});

// Start and wait.
Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const ScratchFolder& folder, const std::vector<std::string>& settings = {});

// The environment of a virtual-clock run of the program.
inline const std::vector<std::string> kVirtualClock = {"TRESSEL_VIRTUAL_CLOCK=1"};

std::vector<std::string> Lines(const std::string& text);

// A headless reading line's fields by name (docs/reading-lines.md): the six leading ones ("-" read
// as empty) and the name=value pairs after them, quotes and escapes undone.
using ReadingLineFields = std::map<std::string, std::string>;
ReadingLineFields ParseReadingLine(const std::string& line);

// The cells of one CSV row (RFC 4180 quoting undone; a trailing CR dropped).
std::vector<std::string> CsvCells(const std::string& row);
