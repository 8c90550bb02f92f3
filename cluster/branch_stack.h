// The branch devices switched on by the branch groups a walk is inside, so that each group's end
// switches its own device off again. One process-wide stack, never reset by the program: entries
// left by an unfinished walk stay for later walks and other tags.
#pragma once

#include <cstdint>

// Nine entries, although the overflow message speaks of ten.
inline constexpr int kBranchStackCapacity = 9;

struct BranchStackEntry {
    std::uint8_t netAddress[8]; // TsNetAddress
    std::uint8_t accessMethod;  // first byte of AccessMethod
    std::uint8_t channelMask;   // first byte of ChannelMask
};

struct BranchStackState {
    BranchStackEntry entries[kBranchStackCapacity];
    std::int32_t count; // entries in use, 0 to kBranchStackCapacity
};

extern const BranchStackState& BranchStack;

// Saves TsNetAddress, AccessMethod and ChannelMask as the top entry. A variable without value
// copies nothing: that part of the entry keeps what it held before (zero bytes at first).
// Result 1 when pushed, 0 when the stack is full (nothing changes).
int BranchStackPush();

// Takes the top entry off and writes it back: exactly 8 bytes into TsNetAddress, 1 into
// ChannelMask and 1 into AccessMethod. Result 1 when popped, 0 when the stack is empty.
int BranchStackPop();
