// tressel-tag check TAG [--network FILE]: what a walk of the tag would meet, before the program
// meets it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "platform/zolt/sim/network_loader.h"
#include "platform/zolt/sim/sim_network.h"
#include "tag_check.h"
#include "tag_file.h"

namespace {

// The network file as the simulated network's driver reads it.
bool LoadNetwork(const std::string& path, std::vector<NetworkDevice>* devices) {
    zolt::SimNetwork network;
    std::string error;
    // The reason is printed here, so the caller has to add nothing but the exit status.
    if (!zolt::LoadNetworkFile(path, &network, &error)) {
        PrintError(("network not loaded: " + error).c_str());
        return false;
    }
    // The order must stay that of the file's devices: `parent` is an index into this same list, so
    // skipping or sorting entries would attach devices to the wrong switch or coupler.
    for (const zolt::SimDevice& device : network.devices) {
        NetworkDevice entry{};
        std::copy(std::begin(device.rom.bytes), std::end(device.rom.bytes), entry.rom.begin());
        entry.kind = device.kind;
        entry.parent = device.parent;
        entry.channel = device.channel;
        devices->push_back(entry);
    }
    return true;
}

} // namespace

int CheckCommand(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::printf(
            "Usage: tressel-tag check TAG [--network FILE]\n"
            "\n"
            "Walks the tag in the file TAG as the program would, without a bus, and prints\n"
            "one line for each thing the walk would meet, with the element's byte and place:\n"
            "variables missing for an access method, unknown access methods, settings that no\n"
            "group reads (placed after their group, or inside a group that reads them at its\n"
            "start), values too long for their variable. With --network FILE (a simulated\n"
            "network, platform/zolt/NETWORK.md) also ROMs that are not on the network, access\n"
            "methods that do not fit the device, and devices behind a branch the tag has not\n"
            "switched on where it reads them.\n"
            "\n"
            "Exit status: 0 nothing found, 1 findings, 2 bad usage or unreadable TAG or FILE.\n");
        return kExitOk;
    }
    std::string tagPath;
    std::string networkPath;
    // An argument that fits neither form empties tagPath, so the one test after the loop covers
    // each kind of bad usage. For `a.tag --network` no value follows, the option falls through to
    // the last branch, and the result is status 2. A second TAG or a second --network ends the
    // same way.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--network") == 0 && i + 1 < argc && networkPath.empty()) {
            networkPath = argv[++i];
        } else if (argv[i][0] != '-' && tagPath.empty()) {
            tagPath = argv[i];
        } else {
            tagPath.clear();
            break;
        }
    }
    if (tagPath.empty()) {
        PrintError("check: expects TAG [--network FILE] (try 'tressel-tag check --help')");
        return kExitUsage;
    }
    TagRecord tag;
    // The loader's own status is not passed on: 1 means findings for this command, so a tag that
    // cannot be loaded has to give 2.
    if (LoadTagFile(tagPath, tag) != kExitOk) {
        return kExitUsage;
    }
    std::vector<NetworkDevice> devices;
    if (!networkPath.empty() && !LoadNetwork(networkPath, &devices)) {
        return kExitUsage;
    }
    // Without --network the pointer is null, not an empty list. An empty list would count as a
    // network without devices, and each ROM looked up would be reported as absent.
    std::vector<CheckFinding> findings =
        CheckTag(tag.image, tag.size, networkPath.empty() ? nullptr : &devices);
    // An unread setting is found when something clears or replaces it, later than its own byte, so
    // the findings arrive out of order. The stable sort keeps findings at one byte in the order
    // they were made.
    std::stable_sort(
        findings.begin(), findings.end(),
        [](const CheckFinding& a, const CheckFinding& b) { return a.offset < b.offset; });
    for (const CheckFinding& finding : findings) {
        // An empty place stands for the outer group itself.
        std::printf("byte %d %s: %s\n", finding.offset,
                    finding.place.empty() ? "ParseData" : finding.place.c_str(),
                    finding.message.c_str());
    }
    if (findings.empty()) {
        std::printf("no findings\n");
        return kExitOk;
    }
    return kExitNo;
}
