/*
 * Stores what the doctor's walk counts and turns the counts into verdicts, text and JSON. Branch,
 * Device and Found fill two lists during the passes, looking entries up by branch key or ROM and
 * adding them on first sight. Afterwards the const methods work everything out from these lists:
 * PlaceKey settles under which branch a device is reported, SortedBranches gives the order, and
 * Verdicts compares finds with searches and places with the tag. Text and Json both call Verdicts,
 * so they report the same problems. SetTag has to come before them for the tag to count.
 */
#include "tools/tressel-bus/doctor_findings.h"

#include "core/rom.h"

#include <algorithm>

namespace {

// What each reason means to the person at the bus: the JSON name, how a count of it reads,
// and where to look.
struct ReasonRow {
    FailureReason reason;
    const char* name;
    const char* failedText; // after "k of n reads"
    const char* look;       // after "... : ", followed by the place
};

// Each FailureReason needs a row here: RowOf falls back to the first one, so a reason without a
// row would be reported as no_presence.
constexpr ReasonRow kReasons[] = {
    {.reason = FailureReason::NoPresence,
     .name = "no_presence",
     .failedText = "got no answer to the select",
     .look = "a bad joint or a long cable on "},
    {.reason = FailureReason::Crc,
     .name = "crc",
     .failedText = "failed the CRC",
     .look = "noise on "},
    {.reason = FailureReason::EchoMismatch,
     .name = "echo_mismatch",
     .failedText = "got a wrong echo",
     .look = "noise on "},
    {.reason = FailureReason::RepeatMismatch,
     .name = "repeat_mismatch",
     .failedText = "got a status that did not repeat",
     .look = "noise on "},
    {.reason = FailureReason::PowerOnValue,
     .name = "power_on_value",
     .failedText = "gave the power-on value (the device lost its supply or did not convert)",
     .look = "the device's supply, or the conversion level on "},
};

const ReasonRow& RowOf(FailureReason reason) {
    for (const ReasonRow& row : kReasons) {
        if (row.reason == reason)
            return row;
    }
    return kReasons[0];
}

// Names the steps from the main bus outward, so a device two couplers deep reads "behind A:main,
// B:aux" with the ROMs in place of A and B.
std::string PathText(const std::vector<BranchStep>& path) {
    if (path.empty())
        return "on the main bus";
    std::string text;
    for (const BranchStep& step : path)
        text += (text.empty() ? "behind " : ", ") + BranchStepText(step);
    return text;
}

// The part of the bus to look at, after "noise on ".
std::string Segment(const std::vector<BranchStep>& path) {
    return path.empty() ? "the main bus" : "that branch";
}

// Adds the surrounding quotes itself, so callers pass bare text.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string PathJson(const std::vector<BranchStep>& path) {
    std::string json = "[";
    for (std::size_t i = 0; i < path.size(); ++i)
        json += (i ? "," : "") + Quoted(BranchStepText(path[i]));
    return json + "]";
}

// For 20 reads of which 14 failed the CRC the result is "reads 20, failed 14 (crc 14)". Without
// failures the bracket is left out.
std::string TallyText(const char* what, const TransactionTally& tally) {
    std::string text = std::string(what) + " " + std::to_string(tally.tried) + ", failed " +
                       std::to_string(tally.Failures());
    std::string reasons;
    // The map is ordered by the enum, so the reasons come in that order, whichever occurred first.
    for (const auto& [reason, count] : tally.failed)
        reasons += (reasons.empty() ? "" : ", ") + std::string(RowOf(reason).name) + " " +
                   std::to_string(count);
    return reasons.empty() ? text : text + " (" + reasons + ")";
}

// The same 20 reads give {"tried":20,"failed":{"crc":14}}. A reason that did not occur has no key,
// so a consumer has to take an absent one as zero.
std::string TallyJson(const TransactionTally& tally) {
    std::string failed;
    for (const auto& [reason, count] : tally.failed)
        failed +=
            (failed.empty() ? "" : ",") + Quoted(RowOf(reason).name) + ":" + std::to_string(count);
    return "{\"tried\":" + std::to_string(tally.tried) + ",\"failed\":{" + failed + "}}";
}

// PlaceKey and PlacePath return references, so what they fall back to has to outlive the call.
const std::string kNowhere;
const std::vector<BranchStep> kNoPath;

} // namespace

int TransactionTally::Failures() const {
    int total = 0;
    for (const auto& [reason, count] : failed)
        total += count;
    return total;
}

// The last step is enough for a key because it names both the device and its branch. The path
// A:main, B:aux gives "B:aux", and the same branch reached another way shares that entry.
std::string BranchKey(const std::vector<BranchStep>& path) {
    return path.empty() ? "main" : BranchStepText(path.back());
}

// Finds the entry by key or appends one. The path of the first visit stays, even if a later path
// with the same key differs.
BranchFindings& DoctorFindings::Branch(const std::vector<BranchStep>& path) {
    const std::string key = BranchKey(path);
    for (BranchFindings& branch : branches_) {
        if (branch.key == key)
            return branch;
    }
    BranchFindings branch;
    branch.key = key;
    branch.path = path;
    branches_.push_back(branch);
    return branches_.back();
}

// ExploreBranches holds the returned reference while deeper searches append devices. A deque keeps
// references to its elements valid on push_back; a vector could move them.
DeviceFindings& DoctorFindings::Device(const RomBytes& rom) {
    for (DeviceFindings& device : devices_) {
        if (device.rom == rom)
            return device;
    }
    DeviceFindings device;
    device.rom = rom;
    devices_.push_back(device);
    return devices_.back();
}

// Fills foundAt and pathAt under the same key. The reports rely on this: they take a key from
// pathAt through PlaceKey and look it up with foundAt.at, which throws when the key is absent.
void DoctorFindings::Found(const RomBytes& rom, const std::vector<BranchStep>& path) {
    DeviceFindings& device = Device(rom);
    const std::string key = BranchKey(path);
    ++device.foundAt[key];
    device.pathAt.emplace(key, path);
}

// Picks the shortest path: a device found on the main bus (depth 0) and again in the search of a
// coupler branch (depth 1) belongs to the main bus. At equal depth the strict comparison keeps the
// first key in the map's string order.
const std::string& DoctorFindings::PlaceKey(const DeviceFindings& device) const {
    const std::string* best = nullptr;
    std::size_t bestDepth = 0;
    for (const auto& [key, path] : device.pathAt) {
        if (best == nullptr || path.size() < bestDepth) {
            best = &key;
            bestDepth = path.size();
        }
    }
    return best != nullptr ? *best : kNowhere;
}

const std::vector<BranchStep>& DoctorFindings::PlacePath(const DeviceFindings& device) const {
    const auto at = device.pathAt.find(PlaceKey(device));
    return at != device.pathAt.end() ? at->second : kNoPath;
}

std::vector<const BranchFindings*> DoctorFindings::SortedBranches() const {
    std::vector<const BranchFindings*> sorted;
    for (const BranchFindings& branch : branches_)
        sorted.push_back(&branch);
    // Comparing lists of step texts puts a list before any longer one that starts with it: first
    // the empty path of the main bus, then A:main, then A:main with B:aux behind it, then C:main.
    const auto texts = [](const BranchFindings* branch) {
        std::vector<std::string> steps;
        for (const BranchStep& step : branch->path)
            steps.push_back(BranchStepText(step));
        return steps;
    };
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [&](const BranchFindings* a, const BranchFindings* b) { return texts(a) < texts(b); });
    return sorted;
}

// Lists shorts by branch first, then for each device flapping, failed transactions and a wrong
// place, and last the tagged devices that were not found. DoctorCommand takes its exit status from
// whether the list is empty, so a new kind of verdict also changes the status.
std::vector<Verdict> DoctorFindings::Verdicts() const {
    std::vector<Verdict> verdicts;
    const auto add = [&](const std::string& where, const char* problem, const std::string& text) {
        verdicts.push_back({.where = where, .problem = problem, .text = text});
    };
    for (const BranchFindings* sorted : SortedBranches()) {
        const BranchFindings& branch = *sorted;
        if (branch.shorted == 0)
            continue;
        // The sentence says "the main bus", while the verdict's where field keeps the key "main".
        const std::string where = branch.path.empty() ? "the main bus" : branch.key;
        add(branch.key, "shorted",
            where + ": shorted in " + std::to_string(branch.shorted) + " of " +
                std::to_string(passes_) + " passes" +
                (branch.path.empty() ? "" : " (its line stays low while it is on)") +
                ": look for a short on " + (branch.path.empty() ? "the main bus" : "that branch") +
                (branch.path.empty() ? "; no device can answer while it lasts"
                                     : "; nothing behind it can answer"));
    }
    for (const DeviceFindings& device : devices_) {
        const std::string rom = core::RomText(device.rom.data());
        const std::vector<BranchStep>& path = PlacePath(device);
        const std::string head = rom + " " + PathText(path) + ": ";
        const auto branch =
            std::find_if(branches_.begin(), branches_.end(),
                         [&](const BranchFindings& b) { return b.key == PlaceKey(device); });
        // The walk adds the branch before it files a device under it, so 0 is only a fallback, and
        // with it nothing counts as flapping.
        const int searched = branch != branches_.end() ? branch->searched : 0;
        const int found = device.foundAt.at(PlaceKey(device));
        // Only searches of the device's own place are compared: 17 finds in 20 searches is a
        // problem, 20 in 20 is not.
        if (found < searched)
            add(rom, "flapping",
                head + "found in " + std::to_string(found) + " of " + std::to_string(searched) +
                    " searches: it comes and goes; look for a bad joint, a long cable or star "
                    "wiring on " +
                    Segment(path));
        for (const auto& [what, tally] :
             {std::pair{"reads", &device.reads}, std::pair{"branch switches", &device.switches}}) {
            // Each reason gets its own verdict, so a device with 14 CRC failures and 2 missing
            // answers in 20 reads yields two lines, both measured against the 20.
            for (const auto& [reason, count] : tally->failed) {
                const ReasonRow& row = RowOf(reason);
                add(rom, row.name,
                    head + std::to_string(count) + " of " + std::to_string(tally->tried) + " " +
                        what + " " + row.failedText + ": " + row.look + Segment(path));
            }
        }
        // A device that the tag does not list is no problem in itself, so it gets no verdict here.
        if (const auto tagged = tag_.find(device.rom); tagged != tag_.end()) {
            // The lengths are compared first because this form of std::equal takes its range from
            // path alone and would run past the end of a shorter tagged path.
            if (tagged->second.size() != path.size() ||
                !std::equal(path.begin(), path.end(), tagged->second.begin(),
                            [](const BranchStep& a, const BranchStep& b) {
                                return BranchStepText(a) == BranchStepText(b);
                            }))
                add(rom, "wrong_branch",
                    head + "the tag puts it " + PathText(tagged->second) +
                        ": it was moved, or wired to the wrong branch");
        }
    }
    // One find in one pass is enough to avoid this verdict, since the walk then has an entry for
    // the ROM in devices_.
    for (const auto& [rom, path] : tag_) {
        const auto& tagged = rom; // clang 14 lets no lambda capture a structured binding
        const bool seen = std::any_of(devices_.begin(), devices_.end(),
                                      [&](const DeviceFindings& d) { return d.rom == tagged; });
        if (!seen)
            add(core::RomText(rom.data()), "missing",
                core::RomText(rom.data()) + " (the tag puts it " + PathText(path) +
                    "): not found in any of " + std::to_string(passes_) +
                    " passes; look for it there, or for a short or a break on the way");
    }
    return verdicts;
}

std::string DoctorFindings::Text() const {
    std::string text = "Passes: " + std::to_string(passes_) + "\n";
    for (const BranchFindings* sorted : SortedBranches()) {
        const BranchFindings& branch = *sorted;
        text += "\n" + (branch.path.empty() ? std::string("main bus") : PathText(branch.path)) +
                ": searched " + std::to_string(branch.searched) + ", shorted " +
                std::to_string(branch.shorted) + "\n";
        for (const DeviceFindings& device : devices_) {
            // A device is printed once, under its own place, even when searches of other branches
            // found it too.
            if (PlaceKey(device) != branch.key)
                continue;
            text += "  " + core::RomText(device.rom.data()) + " " +
                    (device.kind == core::DeviceKind::None ? "unidentified"
                                                           : core::DeviceKindName(device.kind)) +
                    ": found " + std::to_string(device.foundAt.at(branch.key)) + " of " +
                    std::to_string(branch.searched) + ", " + TallyText("reads", device.reads);
            // The walk tries switches only on couplers and switches, so other devices show no
            // empty tally.
            if (device.switches.tried > 0)
                text += ", " + TallyText("branch switches", device.switches);
            text += "\n";
        }
    }
    const std::vector<Verdict> verdicts = Verdicts();
    text += "\n";
    if (verdicts.empty())
        return text + "No problem found.\n";
    for (const Verdict& verdict : verdicts)
        text += verdict.text + "\n";
    return text;
}

std::string DoctorFindings::Json() const {
    std::string json = "{\"passes\":" + std::to_string(passes_) + ",\"branches\":[";
    const std::vector<const BranchFindings*> sorted = SortedBranches();
    for (std::size_t b = 0; b < sorted.size(); ++b) {
        const BranchFindings& branch = *sorted[b];
        json += (b ? "," : "") + std::string("{\"branch\":") + Quoted(branch.key) +
                ",\"path\":" + PathJson(branch.path) +
                ",\"searched\":" + std::to_string(branch.searched) +
                ",\"shorted\":" + std::to_string(branch.shorted) + ",\"devices\":[";
        // Devices of other branches are skipped, so the loop position cannot tell whether a comma
        // is due.
        bool first = true;
        for (const DeviceFindings& device : devices_) {
            if (PlaceKey(device) != branch.key)
                continue;
            // An unidentified device gets a bare null as its kind. Unlike in Text, the branch
            // switches are written even when none were tried, so each device object has the same
            // keys.
            json += (first ? "" : ",") + std::string("{\"rom\":") +
                    Quoted(core::RomText(device.rom.data())) + ",\"kind\":" +
                    (device.kind == core::DeviceKind::None
                         ? std::string("null")
                         : Quoted(core::DeviceKindName(device.kind))) +
                    ",\"found\":" + std::to_string(device.foundAt.at(branch.key)) +
                    ",\"reads\":" + TallyJson(device.reads) +
                    ",\"branch_switches\":" + TallyJson(device.switches) + "}";
            first = false;
        }
        json += "]}";
    }
    json += "],\"verdicts\":[";
    const std::vector<Verdict> verdicts = Verdicts();
    for (std::size_t v = 0; v < verdicts.size(); ++v)
        json += (v ? "," : "") + std::string("{\"where\":") + Quoted(verdicts[v].where) +
                ",\"problem\":" + Quoted(verdicts[v].problem) +
                ",\"text\":" + Quoted(verdicts[v].text) + "}";
    return json + "]}";
}
