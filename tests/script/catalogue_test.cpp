// The catalogue's shape: what every script relies on, and the lookup by name.
#include "script/script_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ScriptCatalogue, EveryScriptHoldsTheSessionOnlyWhileItRunsAndEndsWithFinished) {
    for (const CatalogueEntry& entry : ScriptCatalogue) {
        const int n = entry.stepCount;
        // Three steps make the shortest script allowed: acquire, release and finished. With fewer,
        // the indexes n - 2 and n - 1 would fall on the first step or outside the array.
        ASSERT_GE(n, 3) << entry.name;
        EXPECT_EQ(entry.script[0].operation, OpAcquireSession) << entry.name;
        EXPECT_EQ(entry.script[n - 2].operation, OpReleaseSession) << entry.name;
        EXPECT_EQ(entry.script[n - 1].operation, OpFinished) << entry.name;
        EXPECT_STREQ(entry.script[n - 1].text, "Finished") << entry.name;
        for (int i = 0; i < n; ++i) {
            const ScriptStep& step = entry.script[i];
            EXPECT_TRUE(step.operation >= 0 && step.operation < kStepOperationCount) << entry.name;
            // strnlen returns kStepTextSize when it meets no terminator, so a smaller result
            // proves that the text ends inside its array.
            EXPECT_LT(strnlen(step.text, kStepTextSize), static_cast<std::size_t>(kStepTextSize))
                << entry.name << " step " << i;
            // The last step was checked above; an earlier OpFinished would break the rule that it
            // comes once, at the end.
            if (i < n - 1) {
                EXPECT_NE(step.operation, OpFinished) << entry.name << " step " << i;
            }
        }
    }
}

TEST(ScriptCatalogue, LookupByNameGivesTheScriptAndItsResultSize) {
    struct Case {
        const char* name;
        const ScriptStep* script;
        int size;
    };
    // The sizes are written as numbers, so a change to a size constant shows up here. The rows
    // must stay in catalogue order, because index steps through ScriptCatalogue alongside them.
    const Case cases[] = {
        {"StartupScript", StartupScript, 0},
        {"DiscoveryScript", DiscoveryScript, 1024},
        {"TemperatureScript", TemperatureScript, 4},
        {"SwitchBranchScript", SwitchBranchScript, 4},
        {"CouplerBranchScript", CouplerBranchScript, 4},
        {"SwitchLevelScript", SwitchLevelScript, 50},
        {"CouplerLevelScript", CouplerLevelScript, 50},
        {"SwitchActivityScript", SwitchActivityScript, 50},
        {"CouplerActivityScript", CouplerActivityScript, 50},
        {"RomSwitchScript", RomSwitchScript, 50},
        {"VelocityScript", VelocityScript, 16},
        {"CountScript", CountScript, 16},
    };
    int index = 0;
    for (const Case& c : cases) {
        const CatalogueEntry* entry = FindCatalogueScript(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->script, c.script) << c.name;
        EXPECT_EQ(entry->resultSize, c.size) << c.name;
        EXPECT_EQ(entry, &ScriptCatalogue[index++]) << c.name << ": catalogue order";
    }
    // The whole name must match, including case: these are an empty name, a wrong case, a trailing
    // space and a mere beginning of a real name.
    for (const char* unknown : {"", "temperaturescript", "TemperatureScript ", "Temperature"}) {
        EXPECT_EQ(FindCatalogueScript(unknown), nullptr) << "'" << unknown << "'";
    }
    EXPECT_EQ(FindCatalogueScript(nullptr), nullptr);
}

} // namespace
