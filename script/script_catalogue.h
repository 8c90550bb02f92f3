// The twelve bus scripts of the program, as constant tables, and their lookup by name.
#pragma once

#include "script/script_step.h"

// Each ends with its OpFinished step. Stored in this order.
extern const ScriptStep StartupScript[];
extern const ScriptStep DiscoveryScript[];
extern const ScriptStep TemperatureScript[];
extern const ScriptStep SwitchBranchScript[];
extern const ScriptStep CouplerBranchScript[];
extern const ScriptStep SwitchLevelScript[];
extern const ScriptStep CouplerLevelScript[];
extern const ScriptStep SwitchActivityScript[];
extern const ScriptStep CouplerActivityScript[];
extern const ScriptStep RomSwitchScript[];
extern const ScriptStep VelocityScript[];
extern const ScriptStep CountScript[];

// What TemperatureScript runs as when thermometers are converted together
// (bus/segment_conversion.h): the segment's conversion in place of the sensor's own and a select
// confirmed by the reading, then the read. Not in the catalogue: RunScript takes it in
// TemperatureScript's place.
extern const ScriptStep TemperatureTogetherScript[];

// The result sizes the scripts' users pass; each is the least its script needs.
inline constexpr int kStartupResultSize = 0;
inline constexpr int kDiscoveryResultSize = 1024;
inline constexpr int kTemperatureResultSize = 4;
inline constexpr int kBranchResultSize = 4;
inline constexpr int kChannelStateResultSize = 50;
inline constexpr int kRomSwitchResultSize = 50;
inline constexpr int kCounterResultSize = 16;

struct CatalogueEntry {
    const char* name; // e.g. "TemperatureScript"
    const ScriptStep* script;
    int resultSize;
    int stepCount; // including the OpFinished step
};

inline constexpr int kCatalogueSize = 12;

// In the order the tables are stored.
extern const CatalogueEntry ScriptCatalogue[kCatalogueSize];

// The entry whose name is `name` exactly, or null.
const CatalogueEntry* FindCatalogueScript(const char* name);
