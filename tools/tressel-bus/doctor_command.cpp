/*
 * Runs the doctor command from its arguments to its exit status. DoctorCommand checks the options
 * and the tag before it opens the bus session, passes control to Diagnose, and prints only after
 * the session is closed. Diagnose switches the --via steps on, runs the passes through a
 * DoctorWalk and puts the steps back in reverse order. The walk goes depth first, finishing one
 * branch of a device before it opens the next. It writes its counts into the DoctorFindings that
 * DoctorCommand owns, so a device that fails adds to a tally and does not stop the walk.
 */
#include "tools/tressel-bus/doctor_command.h"

#include "core/rom.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"
#include "tools/tool_conventions.h"
#include "tools/tressel-bus/bus_session.h"
#include "tools/tressel-bus/device_reading.h"
#include "tools/tressel-bus/doctor_findings.h"
#include "tools/tressel-bus/tag_places.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The range and the default are typed into the text, so a change to kDefaultPasses or kMaxPasses
// must be repeated here.
const char* const kDoctorCommandHelp =
    "Usage: tressel-bus doctor [--passes N] [--json] [--tag FILE]\n"
    "                          [--via COUPLER:main|aux | --via SWITCH:0|1]...\n"
    "\n"
    "Diagnoses the bus: N times (a pass) it searches the main bus and every branch of every\n"
    "coupler and switch it finds, one at a time, and reads every device it can identify as\n"
    "tressel-bus read reads it. Then it prints, per branch and per device, in how many of the\n"
    "searches each was found and how many reads (and branch switches) were tried and failed, by\n"
    "reason: no_presence, crc, echo_mismatch, repeat_mismatch, power_on_value. A temperature\n"
    "that reads exactly the power-on value (85 degrees) is read once more before it counts.\n"
    "A coupler branch whose line stays low while it is on is shorted. Last comes one verdict\n"
    "line per problem saying where to look, e.g.\n"
    "  AE000000000D52A2 behind 30000000003A07A4:main: 14 of 20 reads failed the CRC: noise on\n"
    "  that branch\n"
    "or \"No problem found.\"\n"
    "\n"
    "  --passes N           how many passes, 1 to 1000 (default 20)\n"
    "  --json               the same findings as one JSON document (tressel-bus(1) gives its\n"
    "                       shape)\n"
    "  --tag FILE           a tag image: a device found behind another branch than the tag's,\n"
    "                       or not found at all, is a problem\n"
    "  --via COUPLER:main|aux, --via SWITCH:0|1\n"
    "                       switch that branch on first and diagnose from there, as tressel-bus\n"
    "                       read takes it; each is put back as it was afterwards\n"
    "\n"
    "Exit status: 0 no problem found, 1 a problem found or the port could not be used (the\n"
    "reason on stderr), 2 bad usage or an unreadable tag.\n";

namespace {

constexpr int kDefaultPasses = 20;
constexpr int kMaxPasses = 1000;
// Devices behind branches nest; no real network goes deeper than this.
constexpr std::size_t kMaxPathLength = 8;
constexpr float kPowerOnCelsius = 85.0f;
// Coupler status: the level of the main (bit 1) and auxiliary (bit 3) branch line.
constexpr std::uint8_t kBranchLevel[2] = {0x02, 0x08};

struct DoctorOptions {
    int passes = kDefaultPasses;
    bool json = false;
    std::string tag;
    std::vector<BranchStep> via;
};

int BadUsage(const std::string& problem) {
    std::fprintf(stderr, "tressel-bus: doctor: %s (try 'tressel-bus doctor --help')\n",
                 problem.c_str());
    return kToolExitUsage;
}

// Accepts only a whole decimal number in range: "20x" stops the parse before the end,
// "99999999999" overflows and sets ec, and "0" and "1001" fall outside the limits.
std::optional<int> ParsePasses(std::string_view text) {
    int passes = 0;
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, passes);
    if (text.empty() || ec != std::errc() || ptr != end || passes < 1 || passes > kMaxPasses)
        return std::nullopt;
    return passes;
}

// 0 when the options are usable, else the exit status after the message.
int ParseOptions(int argc, char** argv, DoctorOptions* options) {
    // A repeated --passes or --tag replaces the earlier value, while each --via adds a step behind
    // the ones before it.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "--passes" || arg == "--tag" || arg == "--via";
        // Checked before a case below advances i, so that argv[++i] stays inside the arguments.
        if (takesValue && i + 1 >= argc)
            return BadUsage(std::string(arg) + " needs a value");
        if (arg == "--passes") {
            const auto passes = ParsePasses(argv[++i]);
            if (!passes)
                return BadUsage(std::string("bad --passes '") + argv[i] + "' (expected 1 to " +
                                std::to_string(kMaxPasses) + ")");
            options->passes = *passes;
        } else if (arg == "--tag") {
            options->tag = argv[++i];
        } else if (arg == "--via") {
            const auto step = ParseBranchStep(argv[++i]);
            if (!step || step->rom[0] == 0)
                return BadUsage(std::string("bad --via '") + argv[i] +
                                "' (expected COUPLER:main, COUPLER:aux, SWITCH:0 or SWITCH:1)");
            options->via.push_back(*step);
        } else if (arg == "--json") {
            options->json = true;
        } else {
            return BadUsage(std::string("unexpected '") + argv[i] + "'");
        }
    }
    return 0;
}

// How a read of each kind fails once its device answered the select.
FailureReason ReadFailure(core::DeviceKind kind) {
    return kind == core::DeviceKind::Coupler ? FailureReason::RepeatMismatch : FailureReason::Crc;
}

// How a branch switch fails at the exchange that failed.
FailureReason SwitchFailure(core::DeviceKind kind, BranchExchange at) {
    if (at == BranchExchange::Select)
        return FailureReason::NoPresence;
    if (kind == core::DeviceKind::Switch)
        return FailureReason::Crc;
    // Past this point the kind is taken to be a coupler, as ExploreBranches opens only couplers
    // and switches.
    return at == BranchExchange::Switch ? FailureReason::EchoMismatch
                                        : FailureReason::RepeatMismatch;
}

// One pass after another over the bus, counting into the findings.
class DoctorWalk {
  public:
    explicit DoctorWalk(DoctorFindings* findings) : findings_(findings) {}

    // Forgets the ROMs of the last pass so that each device is read anew. The path grows and
    // shrinks during the walk and ends as it began.
    void Pass(std::vector<BranchStep>& path) {
        seen_.clear();
        Explore(path);
    }

  private:
    void Explore(std::vector<BranchStep>& path) {
        // Branch adds the entry on the first visit, so a branch where nothing answers still
        // appears in the report.
        ++findings_->Branch(path).searched;
        std::vector<RomBytes> fresh;
        for (const RomBytes& rom : SearchNow()) {
            // Counted even for a ROM already seen in this pass, because PlaceKey needs all the
            // places to pick the nearest one.
            findings_->Found(rom, path);
            // Only a ROM new to this pass is read and explored. A coupler that answers again while
            // its own branch is on would otherwise be opened from there once more, down to the
            // depth limit.
            if (std::find(seen_.begin(), seen_.end(), rom) == seen_.end()) {
                seen_.push_back(rom);
                fresh.push_back(rom);
            }
        }
        // All are read before any branch is switched: a later search may lose a flapping one.
        for (const RomBytes& rom : fresh)
            Read(findings_->Device(rom));
        // Devices at the deepest level are still found and read; only their branches stay closed.
        // The --via steps count toward the limit, so after two of them the walk goes at most six
        // deeper.
        if (path.size() >= kMaxPathLength)
            return;
        for (const RomBytes& rom : fresh)
            ExploreBranches(findings_->Device(rom), path);
    }

    // Adds at most one tried read per call. A device that cannot be selected or identified leaves
    // the tally alone and is probed again in the next pass.
    void Read(DeviceFindings& device) {
        if (device.kind == core::DeviceKind::None) {
            // The kind is found once; a noisy device's later failures then count as reads.
            if (!SelectRom(device.rom))
                return;
            device.kind = ProbeDeviceKind();
            if (device.kind == core::DeviceKind::None)
                return;
        }
        ++device.reads.tried;
        if (const auto failed = ReadOnce(device))
            ++device.reads.failed[*failed];
    }

    static std::optional<FailureReason> ReadOnce(const DeviceFindings& device) {
        DeviceReading reading;
        reading.rom = device.rom;
        reading.kind = device.kind;
        std::string why;
        if (!SelectRom(device.rom))
            return FailureReason::NoPresence;
        if (!ReadDeviceValue(&reading, &why))
            return ReadFailure(device.kind);
        // The comparison is exact: 85.0 leads to a second read, while 84.9375 is accepted at once.
        if (device.kind != core::DeviceKind::Temperature || reading.celsius != kPowerOnCelsius)
            return std::nullopt;
        // The power-on value: believed only when a second conversion gives it too.
        if (!SelectRom(device.rom))
            return FailureReason::NoPresence;
        if (!ReadDeviceValue(&reading, &why))
            return ReadFailure(device.kind);
        // 85.0 followed by 85.0 is taken as a real temperature. 85.0 followed by 21.5 counts as
        // one failed read, although the device was read twice.
        return reading.celsius == kPowerOnCelsius ? std::nullopt
                                                  : std::optional(FailureReason::PowerOnValue);
    }

    // The device reference is used again after the recursion has added more devices. It stays
    // valid because DoctorFindings keeps them in a deque and only appends.
    void ExploreBranches(DeviceFindings& device, std::vector<BranchStep>& path) {
        if (device.kind != core::DeviceKind::Coupler && device.kind != core::DeviceKind::Switch)
            return;
        for (int branch = 0; branch < 2; ++branch) {
            const BranchStep step{device.rom, device.kind, branch};
            SavedOutputs saved;
            std::string why;
            BranchExchange at = BranchExchange::Select;
            ++device.switches.tried;
            if (!OpenBranch(step, true, &saved, &why, &at)) {
                ++device.switches.failed[SwitchFailure(device.kind, at)];
                continue;
            }
            // The step joins the path before the line check, so that a short is booked to this
            // branch and not to the one it hangs from. A shorted branch is searched all the same.
            path.push_back(step);
            if (device.kind == core::DeviceKind::Coupler && LineLow(step))
                ++findings_->Branch(path).shorted;
            Explore(path);
            path.pop_back();
            // Runs before the loop turns to the other branch, so that the next search starts from
            // the earlier outputs. A failure here is reported on stderr but enters no tally.
            if (!RestoreBranch(step, saved))
                std::fprintf(stderr, "tressel-bus: doctor: could not switch %s off again\n",
                             BranchStepText(step).c_str());
        }
    }

    // A coupler branch whose line is low while it is on: held low by a short.
    static bool LineLow(const BranchStep& step) {
        // A failed select or status read gives false, so a short is counted only on a status that
        // was read. For branch 1 the mask is 0x08: status 0x02 leaves 0 and means low, status 0x0A
        // means high.
        std::uint8_t status = 0;
        return SelectRom(step.rom) && CouplerReadStatus(&status) &&
               (status & kBranchLevel[step.branch]) == 0;
    }

    DoctorFindings* findings_;
    std::vector<RomBytes> seen_; // found in this pass
};

// Within the open session: the passes, with the --via path on around them.
int Diagnose(const DoctorOptions& options, DoctorFindings* findings) {
    // Grows by one for each step opened, so saved[i] belongs to options.via[i] and the size tells
    // how many steps to put back.
    std::vector<SavedOutputs> saved;
    std::string why;
    int ok = 1;
    for (const BranchStep& step : options.via) {
        SavedOutputs outputs;
        if (!OpenBranch(step, false, &outputs, &why)) {
            std::fprintf(stderr, "tressel-bus: doctor: %s\n", why.c_str());
            ok = 0;
            break;
        }
        saved.push_back(outputs);
    }
    DoctorWalk walk(findings);
    // A failed --via step skips the passes through ok, yet control still reaches the restoring
    // loop below.
    for (int pass = 0; ok && pass < options.passes; ++pass) {
        const int setup = ZTSetup(BusSession);
        if (setup == 2) {
            // A shorted pass counts as a search of the main bus that found nothing: after 3 such
            // passes in 20, a device there can be found in at most 17 of 20 searches.
            BranchFindings& main = findings->Branch({});
            ++main.searched;
            ++main.shorted;
            continue;
        }
        // Any other result ends the diagnosis, and DoctorCommand then prints no findings, not even
        // those of earlier passes.
        if (setup != 1) {
            std::fprintf(stderr, "tressel-bus: doctor: the bus on port %d has a hardware problem\n",
                         PortNum);
            ok = 0;
            break;
        }
        std::vector<BranchStep> path = options.via;
        walk.Pass(path);
    }
    // Last opened, first restored: an inner branch is reached through the outer ones, which must
    // still be on. The index is unsigned, so it is compared with 0 before it is decremented.
    for (std::size_t i = saved.size(); i-- > 0;) {
        if (!RestoreBranch(options.via[i], saved[i]))
            std::fprintf(stderr, "tressel-bus: doctor: could not put %s back as it was\n",
                         BranchStepText(options.via[i]).c_str());
    }
    return ok;
}

} // namespace

int DoctorCommand(int argc, char** argv) {
    DoctorOptions options;
    if (const int status = ParseOptions(argc, argv, &options); status != 0)
        return status;
    DoctorFindings findings(options.passes);
    if (!options.tag.empty()) {
        TagPlaces places;
        std::string why;
        // Read before the port is opened, so an unreadable tag ends the command without bus
        // traffic.
        if (!ReadTagPlaces(options.tag, &places, &why)) {
            std::fprintf(stderr, "tressel-bus: doctor: %s\n", why.c_str());
            return kToolExitUsage;
        }
        findings.SetTag(std::move(places));
    }
    AllocateVariableBuffers();
    if (!OpenToolSession())
        return kToolExitNo;
    const int ok = Diagnose(options, &findings);
    CloseToolSession();
    if (!ok)
        return kToolExitNo;
    const std::string out = options.json ? findings.Json() + "\n" : findings.Text();
    std::fputs(out.c_str(), stdout);
    // The verdicts alone decide the status here. A problem found shares kToolExitNo with an
    // unusable port, but only the former comes with a report on stdout.
    return findings.Verdicts().empty() ? kToolExitOk : kToolExitNo;
}
