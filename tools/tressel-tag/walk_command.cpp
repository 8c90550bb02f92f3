// tressel-tag walk FILE: the group handler calls a walk of the tag makes, recorded through the
// walker's observer so that no handler runs.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "registry/group_binding.h"
#include "tag/descriptor_name.h"
#include "tag/group_call.h"
#include "tag/tag_walker.h"
#include "tag_file.h"

namespace {

struct GroupCall {
    int flag;
    DescriptorCode code;
    int depth;
};

// The program binds its group handlers at start-up; the tool binds this in their place so that
// the walk makes the same calls. It never runs: the observer takes each call.
int StandInHandler(int, int) {
    return 0;
}

void RecordCall(void* context, int flag, DescriptorCode code, int depth) {
    static_cast<std::vector<GroupCall>*>(context)->push_back({flag, code, depth});
}

} // namespace

int WalkCommand(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::printf("Usage: tressel-tag walk FILE\n"
                    "\n"
                    "Walks the tag in FILE without pausing and without running any handler, and\n"
                    "prints each group handler call the walk makes, in order, as\n"
                    "  call FLAG DEPTH GROUP     (FLAG 4 at a group's start, 8 at its end)\n"
                    "then\n"
                    "  result R                  (1 complete, 0 stopped)\n"
                    "  cluster-id HEX            (- when the tag has no ClusterNum)\n"
                    "  cluster-rev N             (-1 when the tag has no ClusterRev)\n"
                    "\n"
                    "Exit status: 0 when the result is 1, 1 otherwise or when refused,\n"
                    "2 bad usage or unreadable file.\n");
        return kExitOk;
    }
    if (argc != 1) {
        PrintError("walk: expects one FILE (try 'tressel-tag walk --help')");
        return kExitUsage;
    }
    TagRecord tag;
    if (int status = LoadTagFile(argv[0], tag); status != kExitOk) {
        return status;
    }

    for (DescriptorCode group : {TsBranch, TsSensor, TsActuator, TsCluster}) {
        BindGroupHandler(group, StandInHandler);
    }
    std::vector<GroupCall> calls;
    SetGroupCallObserver(RecordCall, &calls);
    const int result = WalkTag(tag, 1, 1);
    SetGroupCallObserver(nullptr, nullptr);

    for (const GroupCall& call : calls) {
        char name[kDescriptorNameTextSize];
        LookupDescriptorName(call.code, name, sizeof name);
        std::printf("call %d %d %s\n", call.flag, call.depth, name);
    }
    std::printf("result %d\n", result);
    std::printf("cluster-id ");
    if (tag.clusterIdLength == 0) {
        std::printf("-");
    }
    for (int i = 0; i < tag.clusterIdLength && i < kClusterIdCapacity; ++i) {
        std::printf("%02X", tag.clusterId[i]);
    }
    std::printf("\ncluster-rev %d\n", tag.clusterRev);
    return result == 1 ? kExitOk : kExitNo;
}
