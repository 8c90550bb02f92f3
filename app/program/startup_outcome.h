// Whether a start-up check failed: the program then ends with exit status 1 (windows or
// headless), after its boxes or messages, instead of reporting success.
#pragma once

inline constexpr int kExitStartupFailed = 1;
inline constexpr int kExitBadUsage = 2;

void NoteStartupCheckFailed();
bool StartupCheckFailed();
// Tests only.
void ResetStartupOutcome();
