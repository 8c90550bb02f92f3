// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking, for a server a test
// starts (another process may still take it before the server binds; tests that care retry).
#pragma once

int FreeLoopbackPort();
