// Where the readings go: the windowed program opens its history store only when asked (after its
// first window is shown), so nothing of the store is read or made before then; headless opens it
// at once. A refused store leaves the program without history, not without readings.
#include "app/program/program_readings.h"

#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(ProgramReadingsTest, TheStoreIsOpenedAtStartOrWhenAsked) {
    const ScratchFolder folder("tressel-readings");
    const char* configBefore = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = configBefore != nullptr ? configBefore : "";
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1); // no alarms.toml of the user's
    const struct {
        const char* what;
        ProgramReadings::HistoryOpening opening;
        bool openBeforeAsked;
    } cases[] = {
        {"at start", ProgramReadings::HistoryOpening::AtStart, true},
        {"when asked", ProgramReadings::HistoryOpening::WhenAsked, false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("history" + std::to_string(run++) + ".sqlite");
        CommandLine line;
        line.history = path;
        ProgramReadings readings(line, false, c.opening);
        EXPECT_EQ(readings.HasHistory(), c.openBeforeAsked);
        EXPECT_EQ(std::filesystem::exists(path), c.openBeforeAsked);
        readings.OpenHistory();
        readings.OpenHistory(); // a second call changes nothing
        EXPECT_TRUE(readings.HasHistory());
        EXPECT_EQ(readings.HistoryPath(), path);
        EXPECT_TRUE(std::filesystem::exists(path));
    }

    CommandLine none;
    none.noHistory = true;
    ProgramReadings without(none, false, ProgramReadings::HistoryOpening::WhenAsked);
    without.OpenHistory();
    EXPECT_FALSE(without.HasHistory());

    CommandLine refused;
    refused.history = folder.Path(); // a folder is no history file
    ProgramReadings withRefused(refused, false, ProgramReadings::HistoryOpening::WhenAsked);
    withRefused.OpenHistory();
    EXPECT_FALSE(withRefused.HasHistory());
    EXPECT_EQ(withRefused.HistoryPath(), "");
    if (configBefore != nullptr) {
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
