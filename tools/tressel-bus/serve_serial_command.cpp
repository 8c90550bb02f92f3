/*
 * Runs a simulated serial adapter until a signal stops it. The arguments are read first, then the
 * network file is loaded, the stop signals are blocked, and the adapter is started and its path
 * printed. From then on the main thread only waits, while the adapter answers from its own thread.
 */
#include "tools/tressel-bus/serve_serial_command.h"

#include "platform/zolt/serial_sim/simulated_adapter.h"
#include "platform/zolt/sim/sim_control.h"
#include "tools/tool_conventions.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const kServeSerialCommandHelp =
    "Usage: tressel-bus serve-serial NETWORK.toml [--link PATH] [--no-pullup]\n"
    "                                [--latency-us N]\n"
    "\n"
    "Plays a serial adapter with the simulated network of NETWORK.toml behind it, on a\n"
    "pseudo-terminal, and prints the path of its device: try the tools and the program with\n"
    "--serial PATH and no hardware. It answers until it is stopped (Ctrl-C).\n"
    "\n"
    "  --link PATH   also make PATH a link to the device\n"
    "  --no-pullup   no strong pull-up: bus-powered thermometers cannot convert\n"
    "  --latency-us N  answer each round trip N microseconds late (0 to 100000), as a\n"
    "                USB-serial converter does\n"
    "\n"
    "Exit status: 0 stopped, 1 the network or the pseudo-terminal could not be had, 2 bad usage.\n";

int ServeSerialCommand(int argc, char** argv) {
    const char* network = nullptr;
    std::string link;
    zolt::AdapterOptions options;
    for (int i = 1; i < argc; ++i) {
        // An option without its value, or a second --link, fails its test here and falls through
        // to the last branch, which treats it as bad usage.
        if (std::strcmp(argv[i], "--link") == 0 && i + 1 < argc && link.empty()) {
            link = argv[++i];
        } else if (std::strcmp(argv[i], "--no-pullup") == 0) {
            options.strongPullup = false;
        } else if (std::strcmp(argv[i], "--latency-us") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long micros = std::strtol(argv[++i], &end, 10);
            // Trailing characters are refused, so 5000 passes and 5ms does not. A number too large
            // for long is clamped by strtol and still fails the upper limit.
            if (*end != '\0' || micros < 0 || micros > 100000) {
                // A null network marks bad usage: the check after the loop then answers for a bad
                // option and a missing file name alike.
                network = nullptr;
                break;
            }
            options.latencyMicros = static_cast<int>(micros);
        } else if (network == nullptr && argv[i][0] != '-') {
            // Only the first bare word is taken; a second one ends in the branch below and is
            // refused.
            network = argv[i];
        } else {
            network = nullptr;
            break;
        }
    }
    if (network == nullptr) {
        std::fprintf(stderr, "tressel-bus: serve-serial expects NETWORK.toml (try "
                             "'tressel-bus serve-serial --help')\n");
        return kToolExitUsage;
    }
    char error[512] = {};
    if (SimLoadNetworkFile(network, error, sizeof error) != 1) {
        std::fprintf(stderr, "tressel-bus: %s\n", error);
        return kToolExitNo;
    }
    // The answering thread inherits the blocked signals, so only sigwait below takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Has to come before Start, because a thread takes over the signal mask of the one that
    // creates it. SIGINT or SIGTERM delivered to an unblocked thread would end the process by
    // default.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    zolt::SimulatedAdapter adapter(options);
    std::string why;
    if (!adapter.Start(link, &why)) {
        std::fprintf(stderr, "tressel-bus: %s\n", why.c_str());
        return kToolExitNo;
    }
    std::printf("%s\n", adapter.Path().c_str());
    // The process now blocks for as long as it serves, so without the flush a script reading the
    // path through a pipe would wait for it.
    std::fflush(stdout);
    int signal = 0;
    // The adapter is a local object, so it lives through this wait and is destroyed on return.
    sigwait(&stop, &signal);
    return kToolExitOk;
}
