// The start-up every run makes, with windows or without: the bus port, the header, the network's
// set-up script and the local tags. Each mode says a failed check its own way (a message box, a
// line on stderr); every step runs even after one failed.
#pragma once

#include <functional>

class TagTable;

struct StartupReport {
    // A check failed (the outcome is already noted): say `text`.
    std::function<void(const char* text)> failed;
    // The header has been printed; may be empty.
    std::function<void()> headerPrinted;
};

// Runs the checks in their order, then offers the local tags to `table`. Result: whether every
// check passed (else StartupCheckFailed() is true too).
bool RunStartupChecks(TagTable& table, const StartupReport& report);
