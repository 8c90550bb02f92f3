// The pending-key test. The windows report key presses with OsPressKey (the GUI on Esc); a
// running script asks OsKeyPending between its steps, and each press aborts one script.
#pragma once

// Records one key press.
void OsPressKey();

// true when a key press is waiting; that press is consumed. Never blocks.
bool OsKeyPending();

// Drops every waiting key press.
void OsClearKeys();
