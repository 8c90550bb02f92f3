// The process-wide table, keyed by element code, of the tag variables (value buffers) and of the
// group bindings (handler and when to call it).
#pragma once

#include <cstdint>

#include "core/descriptor_code.h"

// Called as handler(flag, depth): flag CallAtStart or CallAtEnd, depth the number of registered
// groups that enclose the group. The walker does not use the result.
using GroupHandler = int (*)(int flag, int depth);

inline constexpr std::uint8_t CallAtStart = 0x04;
inline constexpr std::uint8_t CallAtEnd = 0x08;
inline constexpr std::uint8_t VariableRow = 0x03; // carried by every variable; nothing tests it

struct RegistryEntry {
    DescriptorCode code;  // 0 marks the end of the table
    GroupHandler handler; // group entries only (none for ParseData)
    // Variables only, none until allocated: maxLength + 2 bytes. Byte 0 is the stored length
    // (0 = no value), bytes 1 to length the value, the last byte spare. No terminator.
    std::uint8_t* buffer;
    std::uint8_t maxLength; // a variable's largest value; 0 for group entries
    std::uint8_t flags;
};

inline constexpr int kRegistryRows = 21;

// kRegistryRows rows in table order, then the end row (code 0).
extern const RegistryEntry (&VariableRegistry)[kRegistryRows + 1];

// The entry of `code`, or null.
const RegistryEntry* FindRegistryEntry(DescriptorCode code);

// 1 when `code` has an entry, else 0.
int IsRegistered(DescriptorCode code);

// The variable's buffer, or null when the code has no entry, is a group entry, or its buffer is
// not allocated yet.
std::uint8_t* VariableBuffer(DescriptorCode code);

// Copies the stored value, cut to `dstSize` bytes, into `dst`; no terminator. Result: bytes copied.
int ReadVariable(DescriptorCode code, std::uint8_t* dst, int dstSize);

// Stores `len` bytes of `src`, cut to the variable's maximum without any message; a `len` of 0
// leaves the variable without value. Result: bytes stored (0 when there is no buffer).
int WriteVariable(DescriptorCode code, const std::uint8_t* src, int len);

// Takes the variable back to no value (its old bytes stay in the buffer). Result 1 when cleared.
int ClearVariable(DescriptorCode code);

// 1 when the code has no entry, is a group, has no buffer or holds no value; else 0.
int IsVariableMissing(DescriptorCode code);

// Allocates the buffer of every variable that has none, each empty. A second call changes
// nothing. When an allocation fails the process ends at once with exit code 100.
void AllocateVariableBuffers();

inline constexpr int kVariableAllocationFailedExitCode = 100;
