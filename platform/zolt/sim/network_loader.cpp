#include "platform/zolt/sim/network_loader.h"

#include "platform/zolt/sim/channel_levels.h"
#include "platform/zolt/sim/demo_files.h"
#include "platform/zolt/sim/device_params.h"
#include "platform/zolt/sim/load_context.h"
#include "platform/zolt/zolt.h"

#include <exception>
#include <vector>

namespace zolt {

namespace {

// 1,048,576 bytes. Applies to the network file read from disk; the files it names have their own
// limit in ReadSourceFile.
constexpr std::size_t kMaxNetworkFileBytes = 1 << 20;

// "memory, temperature, switch, coupler, counter or temperature16": the kinds a network file may
// name.
std::string KindNames() {
    std::string names;
    std::string last;
    for (const core::DeviceKindRow& row : core::DeviceKinds()) {
        if (row.kind == DeviceKind::None) {
            continue;
        }
        if (!last.empty()) {
            names += (names.empty() ? "" : ", ") + last;
        }
        last = row.name;
    }
    return names.empty() ? last : names + " or " + last;
}

// Where a device said it sits, kept until every ROM is known.
struct PlaceNodes {
    // These pointers lead into the parsed TOML tree, which ParseNetwork keeps alive until
    // ReadNetwork has returned. A null pointer means the key was not given.
    const toml::table* table = nullptr;
    const toml::node* parent = nullptr;
    const toml::node* branch = nullptr;
    const toml::node* channel = nullptr;
};

std::string RomText(const Rom& rom) {
    char text[core::kRomTextSize];
    rom.Print(text, sizeof text);
    return text;
}

// A fault that is on or off: its key, and what 0 and 1 stand for in a schedule's points.
struct OnOffFault {
    // The words for 0 and 1 go into the error message, which is why ReadOnOffSchedule checks the
    // levels itself rather than calling ReadLevelSchedule.
    const char* key;
    const char* off;
    const char* on;
};

// True or false for the whole run, or a level schedule (1 = the fault is on) for a fault that
// comes and goes at given moments: a device that vanishes and comes back, a bus shorted for a
// while.
bool ReadOnOffSchedule(LoadContext& context, const toml::node& node, const OnOffFault& fault,
                       ValueSchedule* out) {
    const std::string key = std::string("'") + fault.key + "'";
    if (const auto* flag = node.as_boolean()) {
        *out = FixedSchedule(flag->get() ? 1.0 : 0.0);
        return true;
    }
    // ReadSchedule would also take a bare number; this test keeps 0 and 1 from being written in
    // place of false and true.
    if (node.as_table() == nullptr) {
        return context.Fail(node, key + " must be true, false or a schedule { points = "
                                        "[[seconds, 0 or 1], ...], repeat = seconds }");
    }
    ValueSchedule schedule;
    if (!context.ReadSchedule(node, fault.key, 0.0, 1.0, &schedule)) {
        return false;
    }
    for (const SchedulePoint& point : schedule.points) {
        // ReadSchedule has only limited the points to the range 0 to 1, so a value such as 0.5
        // still has to be refused here.
        if (point.value != 0.0 && point.value != 1.0) {
            return context.Fail(node, "the points of " + key + " must be 0 (" + fault.off +
                                          ") or 1 (" + fault.on + ")");
        }
    }
    *out = std::move(schedule);
    return true;
}

// Each key is optional, and one that is left out leaves the network's default in place. Values are
// stored as they are read, so a failure midway leaves `network` partly filled; ParseNetwork then
// discards it.
bool ReadBus(LoadContext& context, const toml::node& node, SimNetwork* network) {
    const auto* bus = node.as_table();
    if (bus == nullptr) {
        return context.Fail(node, "'bus' must be a table: [bus]");
    }
    static const char* const kKeys[] = {"seed",   "shorted", "hardware_fault", "unavailable_ports",
                                        "timing", nullptr};
    if (!context.OnlyKeys(*bus, kKeys, "[bus]")) {
        return false;
    }
    if (const toml::node* seed = bus->get("seed")) {
        std::int64_t value = 0;
        if (!context.ReadInteger(*seed, "seed", 0, INT64_MAX, &value)) {
            return false;
        }
        // The lower limit of 0 makes this cast keep the value; seeds above INT64_MAX cannot be
        // written, as TOML integers are signed.
        network->seed = static_cast<std::uint64_t>(value);
    }
    if (const toml::node* shorted = bus->get("shorted")) {
        if (!ReadOnOffSchedule(context, *shorted, {"shorted", "sound", "shorted"},
                               &network->shorted)) {
            return false;
        }
    }
    if (const toml::node* fault = bus->get("hardware_fault")) {
        if (!context.ReadBool(*fault, "hardware_fault", &network->hardwareFault)) {
            return false;
        }
    }
    if (const toml::node* timing = bus->get("timing")) {
        std::string text;
        if (!context.ReadString(*timing, "timing", &text)) {
            return false;
        }
        if (text != "standard" && text != "none") {
            return context.Fail(*timing, "'timing' must be \"standard\" (bus operations take "
                                         "their time) or \"none\"");
        }
        network->busTiming = text == "standard";
    }
    if (const toml::node* ports = bus->get("unavailable_ports")) {
        const auto* list = ports->as_array();
        if (list == nullptr) {
            return context.Fail(*ports, "'unavailable_ports' must be a list of port numbers");
        }
        // An empty list marks nothing, and a port listed twice is simply marked again.
        for (const toml::node& port : *list) {
            std::int64_t number = 0;
            if (!context.ReadInteger(port, "unavailable_ports", 1, kMaxPortNumber, &number)) {
                return false;
            }
            // The port number is itself the index, so the range check from 1 to kMaxPortNumber has
            // to come first.
            network->portUnavailable[number] = true;
        }
    }
    return true;
}

bool ReadKind(LoadContext& context, const toml::table& table, DeviceKind* kind) {
    const toml::node* node = table.get("kind");
    if (node == nullptr) {
        return context.Fail(table, "a device needs a 'kind': " + KindNames());
    }
    std::string text;
    if (!context.ReadString(*node, "kind", &text)) {
        return false;
    }
    if (core::DeviceKindFromName(text, kind)) {
        return true;
    }
    return context.Fail(*node, "unknown device kind '" + text + "' (" + KindNames() + ")");
}

// Runs before the device joins the network, so the duplicate search sees only earlier devices and
// cannot find the device itself.
bool ReadRom(LoadContext& context, const toml::table& table, const SimNetwork& network,
             const std::vector<PlaceNodes>& places, Rom* rom) {
    const toml::node* node = table.get("rom");
    if (node == nullptr) {
        return context.Fail(table, "a device needs a 'rom' of 16 hex digits, last byte first");
    }
    std::string text;
    if (!context.ReadString(*node, "rom", &text)) {
        return false;
    }
    if (!ParseRomText(text, rom)) {
        return context.Fail(*node, "bad ROM text '" + text +
                                       "': 16 hex digits, last byte first, are needed");
    }
    // The text is written last byte first, so "0102030405060728" has 0x28 as bytes[0], and a text
    // ending in "00" is refused here.
    if (rom->bytes[0] == 0) {
        return context.Fail(*node, "the ROM '" + text +
                                       "' has a first byte (its last two digits) of 00, which "
                                       "the program cannot select");
    }
    const int earlier = FindDevice(network, *rom);
    if (earlier >= 0) {
        // The index from FindDevice also fits `places`, because ReadDevice appends to both lists
        // together. That gives the line of the earlier table.
        const auto line = places[static_cast<std::size_t>(earlier)].table->source().begin.line;
        return context.Fail(*node, "duplicate ROM '" + text + "': the device at line " +
                                       std::to_string(line) + " has it already");
    }
    return true;
}

bool ReadDevice(LoadContext& context, const toml::node& node, const FileSource& files,
                SimNetwork* network, std::vector<PlaceNodes>* places) {
    const auto* table = node.as_table();
    if (table == nullptr) {
        return context.Fail(node, "each device must be a table: [[device]]");
    }
    SimDevice device;
    if (!ReadRom(context, *table, *network, *places, &device.rom) ||
        !ReadKind(context, *table, &device.kind) ||
        !context.OnlyKeys(*table, KeysOfKind(device.kind),
                          std::string("a ") + core::DeviceKindName(device.kind) + " device")) {
        return false;
    }
    if (const toml::node* absent = table->get("absent")) {
        if (!ReadOnOffSchedule(context, *absent, {"absent", "there", "gone"},
                               &device.faults.absent)) {
            return false;
        }
    }
    if (const toml::node* noise = table->get("noise")) {
        if (!context.ReadNumber(*noise, "noise", 0.0, 1.0, &device.faults.noise)) {
            return false;
        }
    }
    if (const toml::node* flap = table->get("flap")) {
        if (!context.ReadNumber(*flap, "flap", 0.0, 1.0, &device.faults.flap)) {
            return false;
        }
    }
    if (!ReadKindParameters(context, *table, files, &device)) {
        return false;
    }
    if (network->devices.size() >= kZoltMaxNetworkDevices) {
        return context.Fail(node,
                            "more than " + std::to_string(kZoltMaxNetworkDevices) + " devices");
    }
    PlaceNodes place;
    place.table = table;
    place.parent = table->get("parent");
    place.branch = table->get("branch");
    place.channel = table->get("channel");
    places->push_back(place);
    network->devices.push_back(std::move(device));
    return true;
}

bool ResolveChannel(LoadContext& context, const PlaceNodes& place, const SimDevice& parent,
                    SimDevice* device) {
    const std::string parentText = RomText(parent.rom);
    if (parent.kind == DeviceKind::Switch) {
        if (place.branch != nullptr) {
            return context.Fail(*place.branch, "the parent " + parentText +
                                                   " is a switch: give 'channel' (0 or 1), "
                                                   "not 'branch'");
        }
        if (place.channel == nullptr) {
            return context.Fail(*place.parent, "a device behind the switch " + parentText +
                                                   " needs 'channel' = 0 or 1");
        }
        std::int64_t channel = 0;
        if (!context.ReadInteger(*place.channel, "channel", 0, 1, &channel)) {
            return false;
        }
        device->channel = static_cast<int>(channel);
        return true;
    }
    if (parent.kind == DeviceKind::Coupler) {
        if (place.channel != nullptr) {
            return context.Fail(*place.channel, "the parent " + parentText +
                                                    " is a coupler: give 'branch' (\"main\" or "
                                                    "\"aux\"), not 'channel'");
        }
        if (place.branch == nullptr) {
            return context.Fail(*place.parent, "a device behind the coupler " + parentText +
                                                   " needs 'branch' = \"main\" or \"aux\"");
        }
        std::string branch;
        if (!context.ReadString(*place.branch, "branch", &branch)) {
            return false;
        }
        if (branch != "main" && branch != "aux") {
            return context.Fail(*place.branch, "'branch' must be \"main\" or \"aux\"");
        }
        device->channel = branch == "main" ? 0 : 1;
        return true;
    }
    return context.Fail(*place.parent, "the parent " + parentText + " is a " +
                                           core::DeviceKindName(parent.kind) +
                                           "; only a switch or a coupler has branches");
}

// First links each device to its parent, then looks for cycles. The second loop has to wait for
// the first to finish, because a chain may run through devices anywhere in the list.
bool ResolvePlaces(LoadContext& context, SimNetwork* network,
                   const std::vector<PlaceNodes>& places) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        const PlaceNodes& place = places[i];
        SimDevice& device = network->devices[i];
        if (place.parent == nullptr) {
            // Without a parent neither key has a meaning. If both are given, the message points at
            // 'branch'.
            const toml::node* stray = place.branch != nullptr ? place.branch : place.channel;
            if (stray != nullptr) {
                return context.Fail(*stray, "'branch' and 'channel' need a 'parent'");
            }
            continue;
        }
        std::string text;
        if (!context.ReadString(*place.parent, "parent", &text)) {
            return false;
        }
        Rom parentRom{};
        if (!ParseRomText(text, &parentRom)) {
            return context.Fail(*place.parent, "bad ROM text '" + text +
                                                   "' for 'parent': 16 hex digits are needed");
        }
        // Searches the whole network, this device included. A switch that names itself as its
        // parent passes here and is caught as a cycle below.
        const int parent = FindDevice(*network, parentRom);
        if (parent < 0) {
            return context.Fail(*place.parent,
                                "the parent '" + text + "' is not a device of this network");
        }
        if (!ResolveChannel(context, place, network->devices[static_cast<std::size_t>(parent)],
                            &device)) {
            return false;
        }
        device.parent = parent;
    }
    // A chain of parents longer than the device count has come back on itself.
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A negative index ends the chain: that device has no parent.
        int current = network->devices[i].parent;
        std::string chain = RomText(network->devices[i].rom);
        // The step limit stops a walk that enters a cycle its starting device is not part of. With
        // A behind B, B behind C and C behind B, the walk from A circles between B and C until the
        // limit and reports nothing; the walk from B then returns to B and fails with "B behind C
        // behind B".
        for (std::size_t steps = 0; current >= 0 && steps <= places.size(); ++steps) {
            chain += " behind " + RomText(network->devices[static_cast<std::size_t>(current)].rom);
            if (static_cast<std::size_t>(current) == i) {
                return context.Fail(*places[i].parent, "the places form a cycle: " + chain);
            }
            current = network->devices[static_cast<std::size_t>(current)].parent;
        }
    }
    return true;
}

// Both top-level keys are optional, so an empty file gives a network without devices. Places are
// resolved only after the whole device list has been read.
bool ReadNetwork(LoadContext& context, const toml::table& root, const FileSource& files,
                 SimNetwork* network) {
    static const char* const kKeys[] = {"bus", "device", nullptr};
    if (!context.OnlyKeys(root, kKeys, "the network file")) {
        return false;
    }
    if (const toml::node* bus = root.get("bus")) {
        if (!ReadBus(context, *bus, network)) {
            return false;
        }
    }
    std::vector<PlaceNodes> places;
    if (const toml::node* devices = root.get("device")) {
        const auto* list = devices->as_array();
        if (list == nullptr) {
            return context.Fail(*devices, "devices are written as [[device]] tables");
        }
        for (const toml::node& device : *list) {
            if (!ReadDevice(context, device, files, network, &places)) {
                return false;
            }
        }
    }
    if (!ResolvePlaces(context, network, places)) {
        return false;
    }
    for (SimDevice& device : network->devices) {
        if (device.kind == DeviceKind::Switch || device.kind == DeviceKind::Coupler) {
            // The two kinds keep their channels in different members, each with two entries, so
            // the kind selects the array that the loop resets.
            ChannelState* channels = device.kind == DeviceKind::Switch ? device.switcher.channels
                                                                       : device.coupler.branches;
            for (int c = 0; c < 2; ++c) {
                ResetChannelHistory(channels[c], SensedFor(device.kind), 0);
            }
        }
    }
    // Comes last, when the seed and the complete device list are in place.
    SeedNoiseStreams(*network);
    return true;
}

} // namespace

// `out` is written only on success and `error` only on failure, so a caller's existing network
// survives a bad file.
bool ParseNetwork(std::string_view text, const std::string& sourceName, const FileSource& files,
                  SimNetwork* out, std::string* error) {
    LoadContext context(sourceName);
    SimNetwork network;
    network.source = sourceName;
    // The parser reports bad TOML by throwing; it stops here.
    try {
        // `root` owns every node the readers and PlaceNodes point to, so it must outlive the
        // ReadNetwork call.
        const toml::table root = toml::parse(text, sourceName);
        if (!ReadNetwork(context, root, files, &network)) {
            *error = context.Error();
            return false;
        }
    } catch (const toml::parse_error& problem) {
        // parse_error is itself a std::exception, so its handler has to stand first; it knows the
        // position, which Fail puts in front of the description. The general handler below has
        // only the source name to offer.
        context.Fail(problem.source(), problem.description());
        *error = context.Error();
        return false;
    } catch (const std::exception& problem) {
        *error = sourceName + ": " + problem.what();
        return false;
    }
    *out = std::move(network);
    return true;
}

bool LoadNetworkFile(const std::string& path, SimNetwork* out, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(path, kMaxNetworkFileBytes, &bytes, &reason)) {
        *error = "cannot read the network file " + path + ": " + reason;
        return false;
    }
    FileSource files;
    // Names inside the file are relative to the file's own folder, not to the directory the
    // program runs in.
    files.baseDirectory = DirectoryOf(path);
    // A view, not a copy: `bytes` has to stay alive and unchanged until ParseNetwork returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ParseNetwork(text, path, files, out, error);
}

bool LoadBuiltInDemo(SimNetwork* out, std::string* error) {
    const DemoFile* file = FindDemoFile(kDemoNetworkFileName);
    if (file == nullptr) {
        *error = "the driver was built without its demo network";
        return false;
    }
    FileSource files;
    // Files named by the demo network are then looked up among the compiled-in ones as well, so
    // loading it needs nothing from disk.
    files.builtInDemo = true;
    const std::string_view text(reinterpret_cast<const char*>(file->data), file->size);
    // The prefix becomes part of the source name, so it shows in error positions and in the
    // network's `source`.
    return ParseNetwork(text, std::string("(built-in demo) ") + kDemoNetworkFileName, files, out,
                        error);
}

} // namespace zolt
