// The one bus session a tool command works in.
#pragma once

// Reads the default port into `PortNum`/`PortType` and starts a session in `BusSession`.
// Returns 1 on success; otherwise prints the reason on stderr (for a busy port: which process
// holds it and how to choose another) and returns 0.
int OpenToolSession();

// Resets the bus of the open session. Returns 1 when it is set up; otherwise prints why
// (shorted, hardware problem) on stderr and returns 0.
int SetUpToolBus();

// Ends the session the tool holds.
void CloseToolSession();
