// The header the main window opens with: title, company and copyright lines, the bus port and
// the driver versions.
#pragma once

// Prints the header at level 2 with PortNum and PortType as read at start-up. Result 1 when the
// sub-driver version of the port type was read, 0 when the driver has no sub-driver for it (the
// sub-driver line then ends at the "found!" and no empty lines follow).
int PrintHeader(const char* title);
