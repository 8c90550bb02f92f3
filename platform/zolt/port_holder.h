// Who holds a port: the one thing of the port lock a tool may ask, to say which process to end
// when a session start finds the port in use. The lock itself stays the driver's.
#pragma once

namespace zolt {

// The process id of the holder of `port`, or 0 when none can be read.
int PortHolder(int port);

} // namespace zolt
