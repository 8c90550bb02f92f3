/*
 * Formats the step messages, counts failures and packs the result bytes for the step operations.
 * The helpers write through the pointers in the context, so a const StepContext still changes the
 * caller's message, error count and result.
 */
#include "script/step_context.h"

#include "bus/device_transactions.h"
#include "core/byte_order.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void SetStepMessage(const StepContext& ctx, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(ctx.message, static_cast<std::size_t>(ctx.messageSize), format, args);
    va_end(args);
}

void AppendStepMessage(const StepContext& ctx, const char* text) {
    std::size_t used = std::strlen(ctx.message);
    std::size_t room = static_cast<std::size_t>(ctx.messageSize);
    // A full buffer has used + 1 equal to room and is left alone; otherwise snprintf cuts the text
    // to what fits and terminates it.
    if (used + 1 < room) {
        std::snprintf(ctx.message + used, room - used, "%s", text);
    }
}

int SelectOutcome(const StepContext& ctx, int found, const std::uint8_t rom[core::kRomSize]) {
    char hex[core::kRomTextSize];
    RomToHex(hex, rom);
    if (found) {
        SetStepMessage(ctx, "%s Device found and selected", hex);
        return StepNext;
    }
    SetStepMessage(ctx, "%s Error, could not find device", hex);
    return CountedFailure(ctx, StepRetry);
}

int CountedFailure(const StepContext& ctx, int result) {
    // Raises the caller's counter, not the pointer.
    ++*ctx.errorCount;
    return result;
}

int ResultHolds(const StepContext& ctx, int bytes) {
    if (ctx.size >= bytes) {
        return 1;
    }
    SetStepMessage(ctx, "Result length of %d too small.\n", ctx.size);
    return 0;
}

void PutResultWord(const StepContext& ctx, int index, std::uint32_t value) {
    std::uint8_t* p = ctx.result + 4 * index;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the host's order: 25.0 as a float is 0x41C80000 and is stored
        // as 00 00 C8 41.
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t ResultWord(const StepContext& ctx, int index) {
    return core::LoadLittleEndian(ctx.result + 4 * index, 4);
}
