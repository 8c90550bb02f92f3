#pragma once

// `tressel-bus search [--all]`: the ROM of each device the search finds, one per line, in search
// order; with --all also the devices behind every coupler branch and switch channel, each with
// its path. argv[0] is "search". Exit status 0 found, 1 nothing found or no bus, 2 bad usage.
int SearchCommand(int argc, char** argv);

// The command's --help text.
extern const char* const kSearchCommandHelp;
