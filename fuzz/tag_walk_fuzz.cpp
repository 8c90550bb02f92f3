// Walks arbitrary images of up to 1024 bytes and holds the walker to a plainly written reference
// walk: the same handler calls, result, cluster id and revision, and stored values; and a walk
// with pauses must make the same calls, one per pause. No handler runs: the calls are observed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "reference_walk.h"
#include "registry/group_binding.h"
#include "registry/registry_test_support.h"
#include "registry/variable_registry.h"
#include "tag/group_call.h"
#include "tag/group_stack.h"
#include "tag/tag_walker.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<ObservedCall> observed;

void Observe(void*, int flag, DescriptorCode code, int depth) {
    observed.push_back({flag, code, depth});
}

// Every input starts from the same state: empty variables, nothing observed, and a group stack
// filled with a registered code, so that reading an entry this walk did not write shows up as a
// call the reference walk does not make.
// Bound in place of the program's handlers so that the walk calls them; the observer takes
// every call, so it never runs.
int StandInHandler(int, int) {
    return 0;
}

void StartInput() {
    ClearVariableRegistryForTests();
    for (DescriptorCode group : {TsBranch, TsSensor, TsActuator, TsCluster}) {
        BindGroupHandler(group, StandInHandler);
    }
    observed.clear();
    SetGroupCallObserver(Observe, nullptr);
    for (DescriptorCode& entry : GroupStack) {
        entry = TsActuator;
    }
}

int StoredLength(DescriptorCode code) {
    const std::uint8_t* buffer = VariableBuffer(code);
    return buffer == nullptr ? 0 : buffer[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(kTagImageCapacity)) {
        return 0;
    }
    TagRecord original;
    original.size = static_cast<int>(size);
    if (size > 0) {
        std::memcpy(original.image, data, size);
    }
    // Some clusterId bytes to see which ones a short id overwrites.
    std::memset(original.clusterId, 0xA5, sizeof original.clusterId);

    // Straight through.
    StartInput();
    TagRecord whole = original;
    const int result = WalkTag(whole, 1, 1);
    const std::vector<ObservedCall> calls = observed;

    const ReferenceWalk reference =
        WalkForReference(data, static_cast<int>(size), original.clusterId);
    Check(result == reference.result);
    Check(calls == reference.calls);
    Check(whole.clusterIdLength == reference.clusterIdLength);
    Check(std::memcmp(whole.clusterId, reference.clusterId, sizeof whole.clusterId) == 0);
    Check(whole.clusterRev == reference.clusterRev);
    Check(whole.position >= 0 && whole.position <= whole.size);
    for (const RegistryEntry& row : VariableRegistry) {
        if (row.code == 0) {
            break;
        }
        int expected = 0;
        for (const auto& [code, length] : reference.storedLengths) {
            if (code == row.code) {
                expected = length;
            }
        }
        Check(StoredLength(row.code) == expected);
        Check(StoredLength(row.code) <= row.maxLength);
    }
    for (const ObservedCall& call : calls) {
        Check(call.flag == CallAtStart || call.flag == CallAtEnd);
        Check(call.depth >= 1 && call.depth < kGroupStackSize);
    }

    // With pauses: one call per pause, the same calls in all, and the same end.
    StartInput();
    TagRecord paused = original;
    int step = WalkTag(paused, 1, 0);
    std::size_t pauses = 0;
    while (step == -1) {
        ++pauses;
        Check(observed.size() == pauses);
        Check(pauses <= size); // every pause moves past at least one byte
        step = WalkTag(paused, 0, 0);
    }
    Check(step == result);
    Check(observed == calls);
    Check(paused.position == whole.position && paused.depth == whole.depth);
    Check(paused.clusterRev == whole.clusterRev);

    SetGroupCallObserver(nullptr, nullptr);
    return 0;
}
