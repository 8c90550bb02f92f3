#pragma once

// `tressel-bus serve-serial NETWORK.toml [--link PATH] [--no-pullup]`: a simulated serial
// adapter with that network behind it, on a pseudo-terminal whose path it prints; it answers
// until it is stopped (SIGINT or SIGTERM). argv[0] is "serve-serial".
int ServeSerialCommand(int argc, char** argv);

extern const char* const kServeSerialCommandHelp;
