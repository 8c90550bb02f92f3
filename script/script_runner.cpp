/*
 * Drives a bus script as a state machine: DoStep carries out the current step and leaves a
 * StepResult in `state`, and the next turn of the loop in RunScript acts on it. Counters and shown
 * texts are locals, so each run starts afresh, while the bus session is shared through BusSession.
 * Keys are checked after every turn that does not return, so a step that keeps answering StepRun
 * can still be stopped.
 */
#include "script/script_runner.h"

#include "bus/bus_globals.h"
#include "bus/segment_conversion.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/zolt.h"
#include "router/output_router.h"
#include "script/abort_reason.h"
#include "script/script_catalogue.h"
#include "script/step_operations.h"

#include <cstdio>
#include <cstring>

namespace {

// Not less than kStepMessageSize: a message cut short in lastMessage would never equal the full
// one, and its repeats would be printed in full.
constexpr int kShownTextSize = 256;
constexpr int kLineSize = 512;

// Copies a step's text, which need not be terminated within its field.
void CopyStepText(char* out, const ScriptStep& step) {
    // `out` needs kStepTextSize + 1 bytes, for 52 characters and the NUL.
    const std::size_t length = strnlen(step.text, kStepTextSize);
    std::memcpy(out, step.text, length);
    out[length] = '\0';
}

} // namespace

int RunScript(const ScriptStep* script, std::uint8_t* result, int size) {
    if (result == nullptr || size < 0) {
        size = 0;
    }
    if (size > 0) {
        std::memset(result, 0, static_cast<std::size_t>(size));
    }
    ClearScriptAbortReason();
    if (script == nullptr) {
        SetScriptAbortReason("non-recoverable error", "", "no script");
        OutputRouter(kTextLevel, "Aborting script due to non-recoverable error\n");
        return 0;
    }

    // Compares the table's address, so only TemperatureScript itself is replaced, not a copy of
    // it.
    if (script == TemperatureScript && CurrentConvertMode() == ConvertMode::Together) {
        script = TemperatureTogetherScript;
    }

    int index = 0;
    int state = StepRun;
    int errorCount = 0;
    int stepCounter = 0;
    char message[kStepMessageSize] = "";
    char lastText[kShownTextSize] = "";
    char lastMessage[kShownTextSize] = "";
    char stepText[kStepTextSize + 1] = "";
    char line[kLineSize];

    for (;;) {
        switch (state) {
        case StepNext:
            ++index;
            stepCounter = 0;
            errorCount = 0;
            // Forgetting the shown text lets the next step print its own even when it is equal, as
            // with the five delays in a row.
            lastText[0] = '\0';
            lastMessage[0] = '\0';
            state = StepRun;
            break;
        case StepEnd:
            OutputRouter(kStatusLevel, "End script normally\n");
            return 1;
        case StepRun:
            CopyStepText(stepText, script[index]);
            if (std::strcmp(stepText, lastText) != 0) {
                std::snprintf(line, sizeof line, "%s --> ", stepText);
                OutputRouter(kStatusLevel, line);
                std::snprintf(lastText, sizeof lastText, "%s", stepText);
            }
            DoStep(script[index], &stepCounter, &state, &errorCount, message, sizeof message,
                   size > 0 ? result : nullptr, size);
            if (std::strcmp(message, lastMessage) == 0) {
                OutputRouter(kStatusLevel, "."); // the same message again: the repeat mark
            } else {
                std::snprintf(line, sizeof line, "%s\n", message);
                OutputRouter(kStatusLevel, line);
                std::snprintf(lastMessage, sizeof lastMessage, "%s", message);
            }
            break;
        case StepRetry:
            // The step has already counted its failure: the 20th still leads to another run, the
            // 21st aborts.
            state = errorCount < kStepAttemptLimit ? StepRun : StepAbort;
            break;
        default: // StepAbort, and anything a step should never give
            SetScriptAbortReason("non-recoverable error", stepText, message);
            // The script's own release step is not reached after an abort.
            ZTEndSession(BusSession);
            OutputRouter(kTextLevel, "Aborting script due to non-recoverable error\n");
            return 0;
        }
        if (OsKeyPending()) {
            SetScriptAbortReason("key press", stepText, "");
            OutputRouter(kTextLevel, "Aborting script due to key press\n");
            return 0;
        }
    }
}
