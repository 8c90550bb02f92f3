/*
 * Describes the scripts as constant step tables, each step pairing an operation with its text, and
 * lists them by name with their result size and step count. FindCatalogueScript turns a name into
 * such a row. Steps are listed in running order, and the steps of one script share one result, so
 * a later step may overwrite what an earlier one stored.
 */
#include "script/script_catalogue.h"

#include <cstring>

// Needs the array itself, since a pointer would give the wrong size without an error. The closing
// OpFinished row is counted too, so StartupScript gives 4.
#define STEPS_OF(script) static_cast<int>(sizeof(script) / sizeof(ScriptStep))

// Every script acquires the session first and releases it last, so a session is held only while
// one script runs.

const ScriptStep StartupScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSetup, "Verify Tressel"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

const ScriptStep DiscoveryScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpReadTag, "Read tag and next device"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// The five delays give the conversion at least 500 ms before the read.
const ScriptStep TemperatureScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpRecallEE, "Recall EE calibration"},
    {OpStartConversion, "Start Temperation Conversion"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpReadTemperature, "Read the temperature"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// The select converts the segment when it needs it and confirms the device by the CRC of its
// reading, which the read step then takes, rather than by a confirmed select of its own.
const ScriptStep TemperatureTogetherScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectByReading, "Select and verify device"},
    {OpReadTemperature, "Read the temperature"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// Setting the branch is the whole job here, so the set step's outcome is the result;
// SwitchLevelScript uses the same operation only to prepare a read.
const ScriptStep SwitchBranchScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpSetSwitch, "Set the branch SWCH state"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

const ScriptStep CouplerBranchScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpSetCoupler, "Set the branch CPLR state"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// The set must come before the read, or the levels would be those from before the switching. The
// set step stores a four-byte word, and the read then overwrites bytes 0 and 1, so the result size
// must hold four bytes although the reading itself takes two.
const ScriptStep SwitchLevelScript[] = {
    {OpAcquireSession, "Aquire a session"},    {OpSelectDevice, "Select and verify device"},
    {OpSetSwitch, "Set the switch state"},     {OpReadSwitchLevel, "Read the level state"},
    {OpReleaseSession, "Release the session"}, {OpFinished, "Finished"},
};

// The result is laid out as for the switch, although the coupler's level bits lie elsewhere:
// status 0x0A is packed to 3, both channels high.
const ScriptStep CouplerLevelScript[] = {
    {OpAcquireSession, "Aquire a session"},    {OpSelectDevice, "Select and verify device"},
    {OpSetCoupler, "Set the switch state"},    {OpReadCouplerLevel, "Read the level state"},
    {OpReleaseSession, "Release the session"}, {OpFinished, "Finished"},
};

// No clearing step is listed because the read step clears the latches itself, after it has taken
// their state.
const ScriptStep SwitchActivityScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpReadSwitchActivity, "Read the activity state"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// A successful read step ends by commanding the outputs off, so a script that needs a branch
// afterwards has to set it again.
const ScriptStep CouplerActivityScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpReadCouplerActivity, "Read the activity state"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// Selects no single device: its working step runs once per ROM of InitState.
const ScriptStep RomSwitchScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpCheckRomSwitches, "Select and verify the state of a rom switch"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// Two readings about half a second apart, each with its own tick count.
const ScriptStep VelocityScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpReadCounter, "Read a counter"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpDelay, "Delay 100ms"},
    {OpReadCounter, "Read a counter"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// One reading fills words 0 and 1 only, yet the result has the size used for VelocityScript,
// because the counter step aborts unless all four words fit.
const ScriptStep CountScript[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpReadCounter, "Read a counter"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// The number of rows has to match kCatalogueSize: too many do not compile, too few leave zeroed
// entries at the end. TemperatureTogetherScript has no row, so a lookup by name does not find it.
const CatalogueEntry ScriptCatalogue[kCatalogueSize] = {
    {"StartupScript", StartupScript, kStartupResultSize, STEPS_OF(StartupScript)},
    {"DiscoveryScript", DiscoveryScript, kDiscoveryResultSize, STEPS_OF(DiscoveryScript)},
    {"TemperatureScript", TemperatureScript, kTemperatureResultSize, STEPS_OF(TemperatureScript)},
    {"SwitchBranchScript", SwitchBranchScript, kBranchResultSize, STEPS_OF(SwitchBranchScript)},
    {"CouplerBranchScript", CouplerBranchScript, kBranchResultSize, STEPS_OF(CouplerBranchScript)},
    {"SwitchLevelScript", SwitchLevelScript, kChannelStateResultSize, STEPS_OF(SwitchLevelScript)},
    {"CouplerLevelScript", CouplerLevelScript, kChannelStateResultSize,
     STEPS_OF(CouplerLevelScript)},
    {"SwitchActivityScript", SwitchActivityScript, kChannelStateResultSize,
     STEPS_OF(SwitchActivityScript)},
    {"CouplerActivityScript", CouplerActivityScript, kChannelStateResultSize,
     STEPS_OF(CouplerActivityScript)},
    {"RomSwitchScript", RomSwitchScript, kRomSwitchResultSize, STEPS_OF(RomSwitchScript)},
    {"VelocityScript", VelocityScript, kCounterResultSize, STEPS_OF(VelocityScript)},
    {"CountScript", CountScript, kCounterResultSize, STEPS_OF(CountScript)},
};

const CatalogueEntry* FindCatalogueScript(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // Names must match exactly, including case. The result points into the constant table, so it
    // stays valid and is not to be freed.
    for (const CatalogueEntry& entry : ScriptCatalogue) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}
