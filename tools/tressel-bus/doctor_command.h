#pragma once

// `tressel-bus doctor [--passes N] [--json] [--tag FILE] [--via ...]...`: searches the bus and
// every branch behind it N times, reads every device it identifies each time, and prints the
// counts per branch and device with a verdict per problem. argv[0] is "doctor". Exit status 0 no
// problem, 1 a problem found (or the port could not be used), 2 bad usage.
int DoctorCommand(int argc, char** argv);

// The command's --help text.
extern const char* const kDoctorCommandHelp;
