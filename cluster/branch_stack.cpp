/*
 * Saves and restores three branch variables, last in, first out, in a fixed array. The count is
 * both the number of entries in use and the index of the next free one.
 */
#include "cluster/branch_stack.h"

#include "registry/variable_registry.h"

namespace {

BranchStackState stack = {};

} // namespace

const BranchStackState& BranchStack = stack;

int BranchStackPush() {
    // Indices run from 0 to 8: with 9 entries in use the push stops before it reads any variable.
    if (stack.count < 0 || stack.count >= kBranchStackCapacity) {
        return 0;
    }
    BranchStackEntry& entry = stack.entries[stack.count];
    ReadVariable(TsNetAddress, entry.netAddress, sizeof entry.netAddress);
    ReadVariable(AccessMethod, &entry.accessMethod, 1);
    ReadVariable(ChannelMask, &entry.channelMask, 1);
    ++stack.count;
    return 1;
}

int BranchStackPop() {
    if (stack.count < 1) {
        return 0;
    }
    --stack.count;
    const BranchStackEntry& entry = stack.entries[stack.count];
    WriteVariable(TsNetAddress, entry.netAddress, sizeof entry.netAddress);
    WriteVariable(ChannelMask, &entry.channelMask, 1);
    WriteVariable(AccessMethod, &entry.accessMethod, 1);
    return 1;
}
