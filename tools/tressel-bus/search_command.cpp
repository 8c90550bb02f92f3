/*
 * Searches the bus and prints the ROM of each device found. The plain form does one search; with
 * --all, BranchExplorer searches again behind each branch it can switch on, going down
 * recursively. Its list of ROMs already seen is shared by all levels, while the path vector grows
 * and shrinks with the recursion and is printed after each ROM.
 */
#include "tools/tressel-bus/search_command.h"

#include "core/rom.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"
#include "tools/tool_conventions.h"
#include "tools/tressel-bus/bus_devices.h"
#include "tools/tressel-bus/bus_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char* const kSearchCommandHelp =
    "Usage: tressel-bus search [--all]\n"
    "\n"
    "Lists the ROM of each device the search of the default port finds, one per line, in\n"
    "search order.\n"
    "\n"
    "  --all    also switch on each branch of every coupler (main, aux) and each channel of\n"
    "           every switch found, one at a time, and list the devices behind it after the\n"
    "           ROM of the coupler or switch, with their path, e.g.\n"
    "             AE000000000D52A2 30000000003A07A4:main\n"
    "           (the --via values tressel-bus read takes). Every branch switched on is put\n"
    "           back as it was: off again, unless it was on before.\n"
    "\n"
    "Exit status: 0 devices found, 1 none found, the bus is shorted or the port cannot be\n"
    "used (the reason on stderr), 2 bad usage.\n";

namespace {

// Devices behind branches nest; no real network goes deeper than this.
constexpr std::size_t kMaxPathLength = 8;

void PrintDevice(const RomBytes& rom, const std::vector<BranchStep>& path) {
    std::string line = core::RomText(rom.data());
    for (const BranchStep& step : path)
        line += " " + BranchStepText(step);
    std::printf("%s\n", line.c_str());
}

// Walks the bus depth first. One object serves one whole exploration, since seen_ is never
// cleared.
class BranchExplorer {
  public:
    // Lists the devices reachable with `path` switched on that were not seen before, each
    // followed by the devices behind its branches. Returns how many it listed.
    std::size_t Explore(std::vector<BranchStep>& path) {
        std::vector<RomBytes> fresh;
        for (const RomBytes& rom : SearchNow()) {
            if (std::find(seen_.begin(), seen_.end(), rom) == seen_.end()) {
                // The whole level is marked as seen before any branch is entered. A device of this
                // level that answers again in a deeper search is then not listed a second time
                // with a longer path.
                seen_.push_back(rom);
                fresh.push_back(rom);
            }
        }
        for (const RomBytes& rom : fresh) {
            PrintDevice(rom, path);
            // A device at the depth limit is still printed but its branches are not entered, which
            // bounds the recursion. ProbeDeviceKind takes no ROM, so the device has to be selected
            // just before it.
            if (path.size() < kMaxPathLength && SelectRom(rom))
                ExploreBranches(rom, ProbeDeviceKind(), path);
        }
        // A running total over all levels. The outermost call uses it to tell whether anything was
        // found; the nested calls ignore it.
        return seen_.size();
    }

  private:
    void ExploreBranches(const RomBytes& rom, core::DeviceKind kind,
                         std::vector<BranchStep>& path) {
        if (kind != core::DeviceKind::Coupler && kind != core::DeviceKind::Switch)
            return;
        for (int branch = 0; branch < 2; ++branch) {
            BranchStep step{rom, kind, branch};
            SavedOutputs saved;
            std::string why;
            // A branch that cannot be switched on is reported and skipped, and the other branch is
            // still tried.
            if (!OpenBranch(step, true, &saved, &why)) {
                std::fprintf(stderr, "tressel-bus: search: %s\n", why.c_str());
                continue;
            }
            path.push_back(step);
            Explore(path);
            // Undoes the push above, so the caller's path is unchanged when the loop goes on to
            // branch 1.
            path.pop_back();
            // Comes after the nested search, which needs the branch on, and before the next branch
            // is opened. A failure here is reported but does not alter the exit status.
            if (!RestoreBranch(step, saved))
                std::fprintf(stderr, "tressel-bus: search: could not switch %s off again\n",
                             BranchStepText(step).c_str());
        }
    }

    std::vector<RomBytes> seen_;
};

} // namespace

int SearchCommand(int argc, char** argv) {
    // True only for --all as the sole argument; with more arguments the last one is named in the
    // message.
    const bool all = argc == 2 && std::strcmp(argv[1], "--all") == 0;
    if (argc > 2 || (argc == 2 && !all)) {
        std::fprintf(stderr,
                     "tressel-bus: search: unexpected '%s' (try 'tressel-bus search --help')\n",
                     argv[argc - 1]);
        return kToolExitUsage;
    }
    AllocateVariableBuffers();
    if (!OpenToolSession())
        return kToolExitNo;
    if (!SetUpToolBus()) {
        // The session is already open here, so this early return has to close it too.
        CloseToolSession();
        return kToolExitNo;
    }
    bool found = false;
    if (all) {
        BranchExplorer explorer;
        std::vector<BranchStep> path;
        found = explorer.Explore(path) > 0;
    } else {
        for (const RomBytes& rom : SearchNow()) {
            PrintDevice(rom, {});
            found = true;
        }
    }
    CloseToolSession();
    if (!found) {
        std::fprintf(stderr, "tressel-bus: search: no device answered on port %d\n", PortNum);
        return kToolExitNo;
    }
    return kToolExitOk;
}
