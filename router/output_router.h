// The single text output operation of the program, and the state that picks its target.
//
// Level 2 appends the text's lines to the current target's text; any other level (callers use
// 0) replaces the target's status text. The target is the main window while CurrentTag is -1 and
// the window of that tag otherwise, created on its first output. Each tag window's output is
// bracketed into passes: a pass opens on the first output for the tag after output for another
// target and closes on the first output for another target.
//
// The status repeat mark is applied here, not by the windows: a status text of exactly "." is
// not passed on, so the last status stays standing. Targets never see ".".
#pragma once

#include "router/output_target.h"

#include <cstdint>

inline constexpr std::int32_t kMainWindowTarget = -1;
inline constexpr int kTagWindowCount = 100;
inline constexpr int kTextLevel = 2;
inline constexpr int kStatusLevel = 0;

// -1 = the main window; 0 to 99 = that tag's window. Set by the scan cycle; only read here. A
// value outside 0 to 99 other than -1 is taken as the main window.
extern std::int32_t CurrentTag;
// The target of the previous output call; -1 at start.
extern std::int32_t LastTarget;

// Routes `text` (may be empty or null: then only the target moves) at `level`.
void OutputRouter(int level, const char* text);

// Installs the target every later output goes to; null discards output (the router state still
// moves). Not owned. Returns the target installed before.
OutputTarget* SetOutputTarget(OutputTarget* target);

// Called first on every output call so that pending window messages are handled while scripts
// block the thread. The GUI installs one; by default (and after installing null) nothing is
// called.
using ProcessMessagesCallback = void (*)();
void SetProcessMessagesCallback(ProcessMessagesCallback callback);

// 1 once the window of `tag` has been created by an output for it, else 0 (also out of range).
int TagWindowExists(int tag);

// Back to the state at program start: CurrentTag and LastTarget -1, no tag windows. The target
// and the callback stay installed. For tests and tools that run several independent sessions.
void ResetOutputRouter();
