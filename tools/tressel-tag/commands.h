// The commands of tressel-tag. Each gets the arguments after its name and returns the exit
// status: 0 success, 1 a negative answer (not listed, walk not complete, image refused),
// 2 bad usage or unreadable input.
#pragma once

inline constexpr int kExitOk = 0;
inline constexpr int kExitNo = 1;
inline constexpr int kExitUsage = 2;

int ListCommand(int argc, char** argv);
int WalkCommand(int argc, char** argv);
int NameCommand(int argc, char** argv);
int BuildCommand(int argc, char** argv);
int SourceCommand(int argc, char** argv);
int CheckCommand(int argc, char** argv);

// True when any of the arguments asks for help (--help or -h).
bool AsksForHelp(int argc, char** argv);

// "tressel-tag: " and the message on stderr, one line.
void PrintError(const char* message);
