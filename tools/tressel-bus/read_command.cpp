/*
 * Reads one device, if need be behind branches that have to be switched on first, and prints its
 * value. ReadCommand parses the options, opens the session and resets the bus; ReadWithinSession
 * then opens the path, selects, probes and reads the device, and puts the path back. The reason
 * for a failed reading travels up in a string and is printed once the session has ended, while
 * failures to open or reset are printed where they occur. A successful reading is formatted after
 * the bus has been let go.
 */
#include "tools/tressel-bus/read_command.h"

#include "core/rom.h"

#include "registry/variable_registry.h"
#include "tools/tool_conventions.h"
#include "tools/tressel-bus/bus_session.h"
#include "tools/tressel-bus/device_reading.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

const char* const kReadCommandHelp =
    "Usage: tressel-bus read ROM [--via COUPLER:main|aux | --via SWITCH:0|1]... [--unit C|F|K]\n"
    "                        [--page N] [--json]\n"
    "\n"
    "Reads one device in one bus session and prints its value on one line:\n"
    "  temperature device   the temperature, e.g. 21.5 (degrees Celsius, or --unit F or K)\n"
    "  switch               the sensed levels of channel 0 and 1, e.g. 1 0\n"
    "  coupler              the levels of its main and auxiliary branch, e.g. 1 1\n"
    "  counter              the counter of page N (--page, 0 to 255, default 0)\n"
    "The device's kind is found from the exchanges it answers. A temperature is converted\n"
    "first, with the bus held at conversion level, so bus-powered devices read too.\n"
    "\n"
    "  ROM                  16 hex digits, last byte first, as tressel-bus search prints it\n"
    "  --via COUPLER:main|aux, --via SWITCH:0|1\n"
    "                       switch that branch on first; give one per branch on the path,\n"
    "                       from the main bus outward (tressel-bus search --all shows paths).\n"
    "                       Each branch is put back as it was after the reading.\n"
    "  --json               print the whole reading as one JSON object\n"
    "\n"
    "Exit status: 0 read, 1 the device or a branch on its path did not answer (the reason\n"
    "on stderr), 2 bad usage.\n";

namespace {

// The defaults apply to options left out; `rom` has no usable default, so ParseOptions insists on
// one.
struct ReadOptions {
    RomBytes rom{};
    std::vector<BranchStep> path;
    TemperatureUnit unit = TemperatureUnit::Celsius;
    int page = 0;
    bool json = false;
};

// Returns the exit status, so that a check can print its message and leave in one statement.
int BadUsage(const std::string& problem) {
    std::fprintf(stderr, "tressel-bus: read: %s (try 'tressel-bus read --help')\n",
                 problem.c_str());
    return kToolExitUsage;
}

std::optional<TemperatureUnit> ParseUnit(std::string_view text) {
    if (text == "C" || text == "c")
        return TemperatureUnit::Celsius;
    if (text == "F" || text == "f")
        return TemperatureUnit::Fahrenheit;
    if (text == "K" || text == "k")
        return TemperatureUnit::Kelvin;
    return std::nullopt;
}

std::optional<int> ParsePage(std::string_view text) {
    int page = -1;
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, page);
    // from_chars accepts a minus sign for an int, so the range is tested on the number: "255"
    // passes, "256" and "-1" do not. "12x" fails because `ptr` stops before the end.
    if (text.empty() || ec != std::errc() || ptr != end || page < 0 || page > 255)
        return std::nullopt;
    return page;
}

// 0 when the options are usable, else the exit status after the message.
int ParseOptions(int argc, char** argv, ReadOptions* options) {
    bool haveRom = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "--via" || arg == "--unit" || arg == "--page";
        // Checked once for all three options that take a value, so each argv[++i] below stays
        // within argc. The next argument is taken as the value even if it begins with a dash.
        if (takesValue && i + 1 >= argc)
            return BadUsage(std::string(arg) + " needs a value");
        if (arg == "--via") {
            const auto step = ParseBranchStep(argv[++i]);
            if (!step)
                return BadUsage(std::string("bad --via '") + argv[i] +
                                "' (expected COUPLER:main, COUPLER:aux, SWITCH:0 or SWITCH:1)");
            // Repeated --via options add up, and their order matters: ReadWithinSession opens them
            // as given. A repeated --unit or --page replaces the earlier one.
            options->path.push_back(*step);
        } else if (arg == "--unit") {
            const auto unit = ParseUnit(argv[++i]);
            if (!unit)
                return BadUsage(std::string("bad --unit '") + argv[i] + "' (expected C, F or K)");
            options->unit = *unit;
        } else if (arg == "--page") {
            const auto page = ParsePage(argv[++i]);
            if (!page)
                return BadUsage(std::string("bad --page '") + argv[i] + "' (expected 0 to 255)");
            options->page = *page;
        } else if (arg == "--json") {
            options->json = true;
        } else if (arg.starts_with("-")) {
            return BadUsage(std::string("unknown option '") + argv[i] + "'");
        } else if (haveRom) {
            return BadUsage("expects one ROM, got another: '" + std::string(arg) + "'");
        } else {
            const auto rom = ParseRomText(arg);
            if (!rom)
                return BadUsage("bad ROM '" + std::string(arg) +
                                "' (expected 16 hex digits, last byte first)");
            options->rom = *rom;
            haveRom = true;
        }
    }
    if (!haveRom)
        return BadUsage("expects the ROM of the device to read");
    // The driver takes a ROM whose first byte is 0 as a request to read the current one.
    if (options->rom[0] == 0)
        return BadUsage("ROM " + core::RomText(options->rom.data()) +
                        " cannot be selected: its first byte (the last two digits) is 00");
    // The couplers and switches on the path are selected by ROM too, so the same rule holds for
    // them.
    for (const BranchStep& step : options->path) {
        if (step.rom[0] == 0)
            return BadUsage("ROM " + core::RomText(step.rom.data()) +
                            " cannot be selected: its first byte (the last two digits) is 00");
    }
    return 0;
}

// An empty path gives an empty string; two steps give " behind A, B", with A nearest the main bus,
// ready to follow the device's ROM in a message.
std::string PathText(const std::vector<BranchStep>& path) {
    std::string text;
    for (const BranchStep& step : path)
        text += (text.empty() ? " behind " : ", ") + BranchStepText(step);
    return text;
}

// Within the open session: switches the path on, reads the device, puts the path back.
int ReadWithinSession(const ReadOptions& options, DeviceReading* reading, std::string* why) {
    // saved[i] belongs to options.path[i]. An entry is added once its branch has been opened, so
    // after a failure at the third branch there are two entries, and just those two are put back.
    std::vector<SavedOutputs> saved;
    int ok = 1;
    for (const BranchStep& step : options.path) {
        SavedOutputs outputs;
        // A branch that does not open ends the walk, because the rest of the path and the device
        // lie beyond it.
        if (!OpenBranch(step, false, &outputs, why)) {
            ok = 0;
            break;
        }
        saved.push_back(outputs);
    }
    if (ok && !SelectRom(options.rom)) {
        *why = "device " + core::RomText(options.rom.data()) + PathText(options.path) +
               " does not answer";
        if (options.path.empty())
            *why += " (is it behind a branch? tressel-bus search --all shows the paths)";
        ok = 0;
    }
    if (ok) {
        // The probe needs the device selected, and its answer must be in the reading before
        // ReadDeviceValue, which chooses its exchange by it.
        reading->kind = ProbeDeviceKind();
        ok = ReadDeviceValue(reading, why);
    }
    // Runs after success and failure alike, from the outermost branch inward, because a branch can
    // be reached only while those nearer the main bus are still on. The condition compares before
    // it decrements: a size of 2 visits 1 and then 0, and a size of 0 ends at once although the
    // index is unsigned.
    for (std::size_t i = saved.size(); i-- > 0;) {
        // A branch that cannot be put back is reported but leaves the result as it is, so a good
        // reading is still printed.
        if (!RestoreBranch(options.path[i], saved[i]))
            std::fprintf(stderr, "tressel-bus: read: could not put %s back as it was\n",
                         BranchStepText(options.path[i]).c_str());
    }
    return ok;
}

} // namespace

int ReadCommand(int argc, char** argv) {
    ReadOptions options;
    if (const int status = ParseOptions(argc, argv, &options); status != 0)
        return status;

    // The variable buffers have to exist before ReadDeviceValue writes a counter's page to
    // InitState.
    AllocateVariableBuffers();
    if (!OpenToolSession())
        return kToolExitNo;
    DeviceReading reading;
    reading.rom = options.rom;
    reading.path = options.path;
    reading.page = options.page;
    std::string why;
    // If the reset fails, the reading is skipped and `why` stays empty, since SetUpToolBus has
    // printed its own message; the test for an empty `why` below keeps a blank reason from being
    // printed. Both outcomes go on to end the session.
    const int ok = SetUpToolBus() && ReadWithinSession(options, &reading, &why);
    CloseToolSession();
    if (!ok) {
        if (!why.empty())
            std::fprintf(stderr, "tressel-bus: read: %s\n", why.c_str());
        return kToolExitNo;
    }
    const std::string line =
        options.json ? ReadingJson(reading, options.unit) : ReadingValueLine(reading, options.unit);
    std::printf("%s\n", line.c_str());
    return kToolExitOk;
}
