// Why the last script run was aborted, as data for the readings (a failed reading carries it).
// The runner's printed texts are not changed by this; it only remembers what it said.
#pragma once

// Size of the reason text with its NUL.
inline constexpr int kAbortReasonSize = 320;

// One line, no line feed: "non-recoverable error in 'Read temperature': <the step's message>"
// or "key press"; empty after a run that ended normally, and before any run.
const char* LastScriptAbortReason();

// The runner's side: set at the start of a run (empty) and when it aborts.
void ClearScriptAbortReason();
// `cause` ("non-recoverable error", "key press"); `stepText` and `message` may be null or empty.
void SetScriptAbortReason(const char* cause, const char* stepText, const char* message);
