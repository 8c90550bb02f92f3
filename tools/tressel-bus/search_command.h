#pragma once

// `tressel-bus search`: the ROM of each device the search finds, one per line, in search order.
int SearchCommand(int argc, char** argv);
