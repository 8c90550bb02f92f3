// The scan cycle: the ticks of a pass, tags passed over, a tag found by discovery walked in the
// same pass, the timer off during a tick, the virtual clock, and superseded revisions dropped.
#include "app_fixture.h"

#include "app/program/scan_cycle.h"
#include "app/program/tag_table.h"
#include "platform/os/os_clock.h"
#include "router/output_router.h"

#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ScanCycleTest : public AppTest {
  protected:
    // The (state, CurrentTag) of each tick, as it began, until `passes` passes have ended.
    std::vector<std::string> Ticks(int passes) {
        static const char* const kNames[] = {"Discover", "NextTag", "Walk", "EndPass"};
        std::vector<std::string> ticks;
        int ended = 0;
        while (ended < passes && ticks.size() < 10000) {
            const std::int32_t state = ScanState;
            std::string tick = kNames[state];
            if (state == NextTag || state == Walk) {
                tick += " " + std::to_string(CurrentTag);
            }
            ticks.push_back(tick);
            Form().ScanTimerTimer();
            ended += state == EndPass ? 1 : 0;
        }
        return ticks;
    }

    void LoadLocalTags(const std::vector<std::vector<std::uint8_t>>& tags) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            WriteLocalFile("TAGD." + std::to_string(i), tags[i]);
        }
        ASSERT_EQ(Form().GetLocalTag(), 1);
        ASSERT_EQ(Form().Tags().TagCount(), static_cast<std::int32_t>(tags.size()));
    }
};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A ClusterTag makes three handler calls: three pausing walk ticks and one that completes.
std::vector<std::string> WalkTicks(int tag) {
    return std::vector<std::string>(4, "Walk " + std::to_string(tag));
}

TEST_F(ScanCycleTest, WithoutTagsEachPassTakesThreeTicksAndShowsNothing) {
    LoadNetwork(kNetworkWithoutTags);
    EXPECT_EQ(Ticks(2), (std::vector<std::string>{"Discover", "NextTag 0", "EndPass", "Discover",
                                                  "NextTag 0", "EndPass"}));
    EXPECT_EQ(MainText(), "");
    EXPECT_EQ(TagWindow(0), nullptr);
    EXPECT_TRUE(TranscriptLinesStartingWith("main 2").empty());
    EXPECT_EQ(Form().PassesDone(), 2);
}

TEST_F(ScanCycleTest, InvalidTagIsPassedOverInOneTick) {
    LoadNetwork(kNetworkWithoutTags);
    LoadLocalTags({ClusterTag({0x01}, 1), ClusterTag({0x02}, 1), ClusterTag({0x03}, 1)});
    Form().Tags().Tag(1)->valid = 0;

    EXPECT_EQ(Ticks(1), Join({{"Discover", "NextTag 0"},
                              WalkTicks(0),
                              {"NextTag 1", "NextTag 2"},
                              WalkTicks(2),
                              {"NextTag 3", "EndPass"}}));
    EXPECT_NE(TagWindow(0), nullptr);
    EXPECT_EQ(TagWindow(1), nullptr);
    ASSERT_NE(TagWindow(2), nullptr);
    // Each window shows its heading, the first line of every pass.
    EXPECT_EQ(TagWindow(2)->ShownMemo()->Text().toStdString(), kStartTimeText + std::string());
}

TEST_F(ScanCycleTest, TagFoundByDiscoveryIsWalkedLastInThatSamePass) {
    LoadLocalTags({ClusterTag({0x01}, 1)});
    const std::vector<std::string> ticks = Ticks(1);
    ASSERT_GE(ticks.size(), 9u);
    EXPECT_EQ(Form().Tags().TagCount(), 2);
    const std::vector<std::string> start = {"Discover", "NextTag 0", "Walk 0",   "Walk 0",
                                            "Walk 0",   "Walk 0",    "NextTag 1"};
    EXPECT_EQ(std::vector<std::string>(ticks.begin(), ticks.begin() + 7), start);
    const std::vector<std::string> end = {"Walk 1", "NextTag 2", "EndPass"};
    EXPECT_EQ(std::vector<std::string>(ticks.end() - 3, ticks.end()), end);
    for (std::size_t i = 7; i + 3 < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i], "Walk 1");
    }
    EXPECT_EQ(TranscriptLinesStartingWith("main 2 Tag is valid.").size(), 2u);
    ASSERT_NE(TagWindow(1), nullptr);
}

TEST_F(ScanCycleTest, TimerIsOffWhileATickRunsAndOnAfterIt) {
    LoadNetwork(kNetworkWithoutTags);
    static std::vector<bool> activeDuringOutput;
    activeDuringOutput.clear();
    SetProcessMessagesCallback([] {
        activeDuringOutput.push_back(Part<QTimer>(*SensorMainForm, "ScanTimer")->isActive());
    });
    Part<QTimer>(Form(), "ScanTimer")->start();
    Form().ScanTimerTimer(); // Discover: the script's texts go through the router
    SetProcessMessagesCallback(nullptr);
    ASSERT_FALSE(activeDuringOutput.empty());
    EXPECT_EQ(std::count(activeDuringOutput.begin(), activeDuringOutput.end(), true), 0);
    EXPECT_TRUE(Part<QTimer>(Form(), "ScanTimer")->isActive());
}

TEST_F(ScanCycleTest, OnTheVirtualClockEachTimerTickMovesTimeOnByItsInterval) {
    LoadNetwork(kNetworkWithoutTags);
    const std::uint64_t before = OsMilliseconds();
    Form().ScanTimerElapsed();
    Form().ScanTimerElapsed();
    Form().ScanTimerElapsed();
    // Three intervals, and the discovery's bus time: a search step, a failed open of the one
    // device and the search's last step, 37.6 ms (300 ms before the bus took time).
    EXPECT_EQ(OsMilliseconds() - before, 337u);
    EXPECT_EQ(Part<QTimer>(Form(), "ScanTimer")->interval(),
              0); // so the process never really waits
    EXPECT_EQ(Form().PassesDone(), 1);
}

TEST_F(ScanCycleTest, PassLimitAsksTheProgramToEndAfterThatPassAndStopsTheTicks) {
    LoadNetwork(kNetworkWithoutTags);
    Form().SetPassLimit(2);
    for (int tick = 0; tick < 5; ++tick) {
        Form().ScanTimerElapsed();
    }
    EXPECT_FALSE(Terminate().Requested());
    Form().ScanTimerElapsed(); // the second EndPass
    EXPECT_TRUE(Terminate().Requested());
    Form().ScanTimerElapsed();
    EXPECT_EQ(ScanState, Discover);
    EXPECT_EQ(Form().PassesDone(), 2);
}

TEST_F(ScanCycleTest, OlderRevisionIsDroppedAtTheEndOfThePassThatFoundBoth) {
    LoadNetwork(kNetworkWithoutTags);
    LoadLocalTags({ClusterTag({0x31, 0x32}, 3), ClusterTag({0x31, 0x32}, 5)});
    Ticks(1);
    EXPECT_EQ(Form().Tags().Tag(0)->valid, 0);
    EXPECT_EQ(Form().Tags().Tag(1)->valid, 1);
    EXPECT_FALSE(TagWindow(0)->isVisible());
    EXPECT_TRUE(TagWindow(1)->isVisible());

    // The next pass walks the newer revision alone; its heading shows what the walk found.
    EXPECT_EQ(
        Ticks(1),
        Join({{"Discover", "NextTag 0", "NextTag 1"}, WalkTicks(1), {"NextTag 2", "EndPass"}}));
    EXPECT_EQ(TagWindow(1)->ShownMemo()->Text().toStdString().rfind(
                  " Cluster ID: 3132  Cluster Rev: 5  Time: 03/01/2024  ", 0),
              0u);
    EXPECT_FALSE(TagWindow(0)->isVisible());
}

} // namespace
