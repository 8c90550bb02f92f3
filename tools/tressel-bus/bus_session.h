// The one bus session a tool command works in.
#pragma once

// Reads the default port into `PortNum`/`PortType` and starts a session in `BusSession`.
// Returns 1 on success; otherwise prints the reason on stderr and returns 0.
int OpenToolSession();

// Ends the session the tool holds.
void CloseToolSession();
