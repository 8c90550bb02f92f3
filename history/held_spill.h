// Readings a clean stop could not write into its history file (a full disk, a store that never
// opened), kept in a small file of their own until the next start writes them into that store.
//
// A spill is an SQLite file "held-<hash of the store's path>-<pid>.sqlite" in the state folder
// ($XDG_STATE_HOME/tressel, else ~/.local/state/tressel), or in the runtime folder
// ($XDG_RUNTIME_DIR/tressel) when the state folder cannot take it: usually another disk than the
// full one. It names its store inside, so a spill is only ever written into the file it was meant
// for. A start claims each spill of its store by renaming it (two monitors starting at once on
// one store never both take it) and removes it once its readings are committed.
#pragma once

#include "readings/reading.h"

#include <cstddef>
#include <string>
#include <vector>

struct HeldReadings {
    std::vector<Reading> readings; // oldest first
    std::vector<AlarmEvent> alarms;
};

// The folders a spill may go in, in the order they are tried; none when no variable names one.
std::vector<std::string> SpillFolders();

// Writes `held` into a new spill for the store at `storePath`. False (nothing left behind) when no
// folder could take it, with `error` saying why; else `spillPath` names the file.
bool WriteSpill(const std::string& storePath, const HeldReadings& held, std::string* spillPath,
                std::string* error);

struct ClaimedSpill {
    std::string path;         // the claimed file, to remove once its readings are written
    std::size_t readings = 0; // how many it held
};

// Claims and reads every spill of the store at `storePath` into `held` (after what it holds
// already: spills are older than anything this run holds, so `held` should be empty). A spill
// that cannot be read is left claimed, with a line in `problems`.
void TakeSpills(const std::string& storePath, HeldReadings* held,
                std::vector<ClaimedSpill>* claimed, std::vector<std::string>* problems);

// Removes claimed spills (their readings are in the store).
void RemoveSpills(const std::vector<ClaimedSpill>& claimed);
