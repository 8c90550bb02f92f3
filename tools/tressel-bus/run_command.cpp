/*
 * Runs one catalogue script with variables from the command line and prints what the script shows.
 * RunScriptCommand finds the script, stores the variables in the registry, reads the default port
 * into PortNum and PortType, and routes output to a PrintingTarget while RunScript works. It
 * starts no bus session itself. The result and its bytes follow the script's own lines, and a
 * result of 1 becomes exit status 0, any other 1.
 */
#include "tools/tressel-bus/run_command.h"

#include "bus/bus_globals.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"
#include "router/output_router.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"
#include "tools/tressel-bus/hex_text.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Ties the name typed on the command line to the code under which the registry knows the variable.
struct VariableName {
    const char* name;
    DescriptorCode code;
};

// The tag variables of the registry, by the names a tag gives them.
constexpr VariableName kVariables[] = {
    {"ChannelMask", ChannelMask},
    {"ChannelState", ChannelState},
    {"Description", Description},
    {"Location", Location},
    {"UnitName", UnitName},
    {"InitState", InitState},
    {"ScaleFactorM", ScaleFactorM},
    {"ScaleFactorD", ScaleFactorD},
    {"AccessMethod", AccessMethod},
    {"TsNetAddress", TsNetAddress},
    {"ClusterNum", ClusterNum},
    {"ClusterRev", ClusterRev},
    {"Manufacturer", Manufacturer},
    {"ManufacturerCode", ManufacturerCode},
    {"Enum", Enum},
    {"SecondsSince1970", SecondsSince1970},
};

// Status texts are printed on one line each: their line feeds (and other control bytes) are shown
// as escapes. Text lines come from the router already split and are printed as they are.
void PrintEscaped(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed, fall below
        // 0x20 and be escaped. With it, bytes from 0x80 up are printed unchanged, so UTF-8 text
        // stays readable.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            std::fputs("\\n", stdout);
        } else if (c < 0x20 || c == 0x7F) {
            // Two digits each time, so a carriage return is shown as \x0D.
            std::printf("\\x%02X", c);
        } else {
            std::fputc(c, stdout);
        }
    }
}

void PrintStatus(const char* text) {
    std::fputs("status: ", stdout);
    PrintEscaped(text);
    std::fputc('\n', stdout);
}

void PrintText(const char* line) {
    std::fputs("text: ", stdout);
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
}

// Prints every router line; a script run by the tool has no tag windows, but should a caller set
// CurrentTag, their output is printed the same way.
class PrintingTarget : public OutputTarget {
  public:
    void AppendMainLine(const char* line) override { PrintText(line); }
    void SetMainStatus(const char* text) override { PrintStatus(text); }
    // The first argument is ignored here and in SetTagStatus, so tag output carries the same
    // prefix as main output and cannot be told apart from it.
    void AddOutput(int, const char* line) override { PrintText(line); }
    void SetTagStatus(int, const char* text) override { PrintStatus(text); }
};

// A checked assignment, held back until all arguments have been parsed. `value` may be empty and
// is no longer than the registry allows for the variable.
struct Assignment {
    DescriptorCode code;
    std::vector<std::uint8_t> value;
};

// The match is exact, including case. The result points into the constant table, so it stays
// valid, or is nullptr when no entry has the name.
const VariableName* FindVariable(std::string_view name) {
    for (const VariableName& v : kVariables) {
        if (name == v.name) {
            return &v;
        }
    }
    return nullptr;
}

// NAME=VALUE: TsNetAddress in its printed ROM form, any other variable as hex bytes in stored
// order (empty: no value). Prints why on stderr when the argument is not usable.
std::optional<Assignment> ParseAssignment(const char* arg) {
    const std::string_view text(arg);
    // The first equals sign splits the argument: ChannelMask=03 gives the name ChannelMask and the
    // text 03, which becomes one byte.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        std::fprintf(stderr, "tressel-bus: run: expected VARIABLE=VALUE, got '%s'\n", arg);
        return std::nullopt;
    }
    const std::string name(text.substr(0, equals));
    const std::string_view valueText = text.substr(equals + 1);
    const VariableName* variable = FindVariable(name);
    const RegistryEntry* entry = variable != nullptr ? FindRegistryEntry(variable->code) : nullptr;
    // Two lookups have to succeed, the name in kVariables and its code in the registry. An entry
    // with a maxLength of 0 has no room for a value and is reported as unknown too.
    if (entry == nullptr || entry->maxLength == 0) {
        std::fprintf(stderr, "tressel-bus: run: unknown variable '%s'\n", name.c_str());
        return std::nullopt;
    }
    // A printed ROM runs from the last byte to the first, so it needs the parser that turns it
    // into stored order; ParseHexBytes keeps the bytes in the order typed.
    std::optional<std::vector<std::uint8_t>> value =
        variable->code == TsNetAddress ? ParsePrintedRom(valueText) : ParseHexBytes(valueText);
    if (!value) {
        std::fprintf(stderr,
                     variable->code == TsNetAddress
                         ? "tressel-bus: run: %s needs 16 hex digits, last byte first\n"
                         : "tressel-bus: run: %s needs hex bytes, two digits each\n",
                     name.c_str());
        return std::nullopt;
    }
    // The limit counts parsed bytes, not digits: ChannelMask=0301 counts as 2. A shorter value is
    // accepted as it is, without padding.
    if (value->size() > entry->maxLength) {
        std::fprintf(stderr, "tressel-bus: run: %s holds at most %d bytes, got %zu\n", name.c_str(),
                     entry->maxLength, value->size());
        return std::nullopt;
    }
    return Assignment{variable->code, std::move(*value)};
}

} // namespace

const char* const kRunCommandHelp =
    "Usage: tressel-bus run SCRIPT [VARIABLE=VALUE ...]\n"
    "       tressel-bus run --list\n"
    "\n"
    "Runs one script of the program's catalogue (e.g. TemperatureScript) on the default port\n"
    "with the given tag variables, and prints each status and text line it shows, its result\n"
    "(1 normal end, 0 aborted) and its result bytes.\n"
    "\n"
    "  VARIABLE=VALUE   TsNetAddress=16 hex digits, last byte first; any other variable as\n"
    "                   hex bytes in stored order (ChannelMask=03)\n"
    "  --list           print the names of the scripts, one per line\n"
    "\n"
    "Exit status: 0 the script ended normally, 1 it was aborted, 2 bad usage.\n";

namespace {

int BadUsage(const char* problem) {
    std::fprintf(stderr, "tressel-bus: run: %s (try 'tressel-bus run --help')\n", problem);
    return 2;
}

} // namespace

int RunScriptCommand(int argc, char** argv) {
    // Recognised just as the sole argument, and answered before any variable, port or script is
    // touched.
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const CatalogueEntry& known : ScriptCatalogue) {
            std::printf("%s\n", known.name);
        }
        return 0;
    }
    if (argc < 2) {
        return BadUsage("expects a SCRIPT (tressel-bus run --list names them)");
    }
    const CatalogueEntry* entry = FindCatalogueScript(argv[1]);
    if (entry == nullptr) {
        const std::string problem =
            std::string("unknown script '") + argv[1] + "' (tressel-bus run --list names them)";
        return BadUsage(problem.c_str());
    }

    // The buffers must exist before WriteVariable stores anything in the loop further down.
    AllocateVariableBuffers();
    std::vector<Assignment> assignments;
    // Parsing is finished for all arguments before the first write, so one bad argument leaves
    // every variable as it was.
    for (int i = 2; i < argc; ++i) {
        std::optional<Assignment> assignment = ParseAssignment(argv[i]);
        if (!assignment) {
            return 2;
        }
        assignments.push_back(std::move(*assignment));
    }
    // Written in command-line order, so for a name given twice the later value is written last.
    for (const Assignment& a : assignments) {
        WriteVariable(a.code, a.value.data(), static_cast<int>(a.value.size()));
    }

    if (ZTReadDefaultPort(&PortNum, &PortType) == 0) {
        std::fprintf(stderr,
                     "tressel-bus: cannot read the default port (is ZOLT_PORT \"number,type\"?)\n");
        return 2;
    }

    PrintingTarget target;
    // The former target is kept and put back after the run, because `target` lives in this
    // function's frame and the router must not go on pointing at it.
    OutputTarget* before = SetOutputTarget(&target);
    // Starts out as zeros, so a byte the script does not set is printed as 00.
    std::vector<std::uint8_t> result(static_cast<std::size_t>(entry->resultSize));
    // data() of an empty vector need not be null, so a script without a result is given nullptr
    // explicitly.
    const int outcome =
        RunScript(entry->script, result.empty() ? nullptr : result.data(), entry->resultSize);
    SetOutputTarget(before);

    std::printf("result: %d\nbytes: ", outcome);
    // Prints all resultSize bytes, after an aborted run too; a script without a result leaves
    // nothing after "bytes: ".
    for (std::uint8_t byte : result) {
        std::printf("%02X", byte);
    }
    std::printf("\n");
    std::fflush(stdout);
    return outcome == 1 ? 0 : 1;
}
