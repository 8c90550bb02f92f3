/*
 * Runs a list of raw bus steps from the command line, in order and inside one bus session. The
 * whole list is parsed first; only then is the session opened, and RunStep either sleeps or
 * selects a device and exchanges a block with it. The first step that fails ends the run, and the
 * session is closed on that path as on the normal one.
 */
#include "tools/tressel-bus/raw_command.h"

#include "bus/bus_globals.h"
#include "core/hex_text.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/zolt.h"
#include "tools/tressel-bus/bus_session.h"
#include "tools/tressel-bus/hex_text.h"
#include "tools/tressel-bus/raw_step.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string HexLine(const std::vector<std::uint8_t>& bytes) {
    return core::HexText(bytes.data(), bytes.size(), " ");
}

// 1 when the step went through, else 0 with the reason on stderr.
int RunStep(int index, RawStep& step) {
    if (step.isWait) {
        OsSleep(step.waitMs);
        return 1;
    }
    std::int16_t words[8];
    // ZTRom takes the ROM as eight 16-bit words, so each byte is widened into its own slot. This
    // relies on ParseRawStep having filled step.rom with 8 bytes.
    for (int i = 0; i < 8; ++i)
        words[i] = step.rom[static_cast<std::size_t>(i)];
    ZTRom(BusSession, DriverStateBuffer, words);
    if (ZTAccess(BusSession, DriverStateBuffer) != 1) {
        std::fprintf(stderr, "tressel-bus: raw: step %d (%s): select failed, no device answered\n",
                     index, step.text.c_str());
        return 0;
    }
    // Fits in 16 bits because parsing refuses blocks over kMaxRawBlockBytes, 1024.
    const auto count = static_cast<std::int16_t>(step.block.size());
    // The exchange works in place: the bytes seen on the bus replace those sent, and step.block is
    // what gets printed below.
    const auto sent = ZTBlockStream(BusSession, step.block.data(), count);
    if (sent != count) {
        std::fprintf(stderr,
                     "tressel-bus: raw: step %d (%s): block came back short (%d of %d bytes)\n",
                     index, step.text.c_str(), sent, count);
        return 0;
    }
    std::printf("%s\n", HexLine(step.block).c_str());
    // Flushed per step so that output through a pipe appears before a following wait begins and
    // keeps its place among the messages on stderr.
    std::fflush(stdout);
    return 1;
}

} // namespace

const char* const kRawCommandHelp =
    "Usage: tressel-bus raw STEP...\n"
    "\n"
    "Exchanges bytes with devices in one session, for diagnosing a network. Every step is\n"
    "checked before the bus is touched.\n"
    "\n"
    "  ROM:HEX   select ROM (16 hex digits, last byte first) and send HEX in one block;\n"
    "            FF bytes are read slots; prints the bytes seen on the bus\n"
    "  wait:MS   sleep MS milliseconds on the driver's clock\n"
    "\n"
    "Exit status: 0 every step went through, 1 a select or block failed (which step on\n"
    "stderr), 2 bad usage.\n";

int RawCommand(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "tressel-bus: raw: expects at least one STEP (try 'tressel-bus raw "
                             "--help')\n");
        return 2;
    }
    // Every step is checked before the bus is touched.
    std::vector<RawStep> steps(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) {
        if (!ParseRawStep(argv[i], &steps[static_cast<std::size_t>(i - 1)])) {
            std::fprintf(stderr, "tressel-bus: raw: bad step '%s' (expected ROM:HEX or wait:MS)\n",
                         argv[i]);
            return 2;
        }
    }
    if (!OpenToolSession())
        return 1;
    int ok = 1;
    // Messages count steps from 1, so steps[0], taken from argv[1], is step 1.
    for (std::size_t i = 0; i < steps.size() && ok; ++i) {
        ok = RunStep(static_cast<int>(i + 1), steps[i]);
    }
    CloseToolSession();
    return ok ? 0 : 1;
}
