// Where a tag says each of its devices sits: behind which coupler branches and switch channels,
// from the main bus outward, as the program's own walk of the tag meets its branch groups.
#pragma once

#include "tools/tressel-bus/bus_devices.h"

#include <map>
#include <string>
#include <vector>

using TagPlaces = std::map<RomBytes, std::vector<BranchStep>>;

// Reads the tag image at `path` and gives the place of every sensor's device it names. Returns 0
// with the one-line reason in `why` when the file cannot be read or holds no tag.
int ReadTagPlaces(const std::string& path, TagPlaces* places, std::string* why);
