// Running a bus script from its first step to its end.
#pragma once

#include "script/script_step.h"

#include <cstdint>

// A step that fails in a counted way is run at most this often (the first attempt and 20 retries).
inline constexpr int kStepAttemptLimit = 21;

// Runs `script` (its last step must be OpFinished) with the result buffer `result` of `size`
// bytes, which it zeroes first; null with size 0 is no result. Shows each step's text and message
// at level 0 of the output router and reports aborts at level 2. Returns 1 when the script ended
// normally, 0 when it was aborted: on a non-recoverable error or too many counted failures (the
// bus session is ended), or on a key press between steps (the session is left as it is). What the
// steps wrote into the result stays there.
int RunScript(const ScriptStep* script, std::uint8_t* result, int size);
