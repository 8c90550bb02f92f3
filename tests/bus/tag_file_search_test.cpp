/*
 * Checks the search for a TAGD file over simulated devices, one discovery run at a time. A run
 * calls SearchTagFile again and again with the same step counter until it stops answering 2, and a
 * tag that was found is left in the result buffer. What happened to each device is kept in the
 * global DeviceAttempts, which lasts from run to run: failed reads are counted up to a limit, and
 * a tag once read is marked, so later runs pass the device over. The tests therefore empty that
 * list whenever they need a fresh start. The later tests also switch the convert mode, which
 * decides whether the search meets every device or only the families that hold files.
 */
#include "bus/tag_file_search.h"

#include "bus/bus_globals.h"
#include "bus/segment_conversion.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "tests/bus/bus_test_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bus_test::BusTest;

// One memory device; `file` is the hex of its TAGD file, empty for none.
std::string MemoryDevice(int index, const std::string& file) {
    // Fourteen hex digits of index, the family 14 and the closing zero fill the 17 characters
    // exactly. Index 1 gives 0000000000000114, the ROM the fault test names.
    char rom[17];
    std::snprintf(rom, sizeof rom, "%014X14", index);
    std::string toml = "[[device]]\nrom = \"" + std::string(rom) + "\"\nkind = \"memory\"\n";
    if (!file.empty()) {
        toml += "[[device.file]]\nname = \"TAGD\"\next = 0\nhex = \"" + file + "\"\n";
    }
    return toml;
}

class TagFileSearchTest : public BusTest {
  protected:
    // The attempts are global and would otherwise carry over from the test before, making its
    // devices look already read or given up.
    void SetUp() override {
        BusTest::SetUp();
        ResetDeviceAttemptsForTests();
    }

    // One run of the tag step of the discovery script: the search repeats over the devices
    // until it is done. Returns how many times it ran.
    int DiscoveryRun(std::vector<std::uint8_t>& result) {
        // Clearing keeps the size and removes the tag of an earlier run, so a zero in byte 0
        // afterwards means that this run found none.
        result.assign(result.size(), 0);
        int stepCounter = 0;
        int runs = 0;
        while (true) {
            ++runs;
            // The counter starts at 0 for a run and is handed back unchanged between calls, since
            // the search keeps its place in it. 2 asks for another call and 0 ends the run;
            // another answer is reported as a failure and ends the run as well.
            const int answer =
                SearchTagFile(&stepCounter, result.data(), static_cast<int>(result.size()));
            EXPECT_TRUE(answer == 0 || answer == 2);
            if (answer != 2)
                return runs;
            // A search that kept answering 2 would hang the whole test program; this turns it into
            // a failure.
            if (runs > 1000) {
                ADD_FAILURE() << "the search does not end";
                return runs;
            }
        }
    }

    std::vector<std::uint8_t> result_ = std::vector<std::uint8_t>(1024);
};

TEST_F(TagFileSearchTest, ANetworkWithoutDevicesAnswersDoneAtOnce) {
    LoadNetwork("[bus]\nseed = 1\n");
    EXPECT_EQ(DiscoveryRun(result_), 1);
    EXPECT_EQ(result_, std::vector<std::uint8_t>(1024, 0));
    EXPECT_EQ(DeviceAttempts.count, 0);
}

TEST_F(TagFileSearchTest, AFileOfThreeBytesFailsAndOneOfFourIsTaken) {
    LoadNetwork(MemoryDevice(1, "C2CF80"));
    DiscoveryRun(result_);
    EXPECT_EQ(result_[0], 0);
    EXPECT_EQ(result_[1], 0);
    ASSERT_EQ(DeviceAttempts.count, 1);
    EXPECT_EQ(DeviceAttempts.attempts[0], 1);

    // The second network has a device with the same ROM, so the failed read just recorded must be
    // gone before it is searched.
    ResetDeviceAttemptsForTests();
    LoadNetwork(MemoryDevice(1, "C2CF802D"));
    DiscoveryRun(result_);
    // The zero in the fifth byte shows that nothing was written past the four bytes of the file.
    EXPECT_EQ(std::vector<std::uint8_t>(result_.begin(), result_.begin() + 5),
              (std::vector<std::uint8_t>{0xC2, 0xCF, 0x80, 0x2D, 0x00}));
    EXPECT_EQ(DeviceAttempts.attempts[0], kAttemptTagRead);
}

TEST_F(TagFileSearchTest, AFileLongerThanTheResultFillsItAndCountsAsRead) {
    // Six bytes for a result of four: the first four are kept and the rest dropped, and the device
    // is still marked as read rather than failed.
    LoadNetwork(MemoryDevice(1, "C2CF802DFFFF"));
    std::vector<std::uint8_t> small(4);
    DiscoveryRun(small);
    EXPECT_EQ(small, (std::vector<std::uint8_t>{0xC2, 0xCF, 0x80, 0x2D}));
    EXPECT_EQ(DeviceAttempts.attempts[0], kAttemptTagRead);
}

TEST_F(TagFileSearchTest, TwoTagDevicesAreReadOneARunThenBothPassedOver) {
    LoadNetwork(MemoryDevice(1, "C2CF0101AAFF") + MemoryDevice(2, "C2CF0101BBFF"));
    std::vector<std::uint8_t> tags;
    for (int run = 0; run < 2; ++run) {
        DiscoveryRun(result_);
        ASSERT_EQ(result_[0], 0xC2) << run;
        tags.push_back(result_[4]);
    }
    // Sorted, because this test fixes only that each tag comes once and not which device the
    // search meets first.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::uint8_t>{0xAA, 0xBB}));
    DiscoveryRun(result_);
    EXPECT_EQ(result_[0], 0);
    EXPECT_EQ(result_[1], 0);
}

TEST_F(TagFileSearchTest, TheFirstRunReadsTheFirstDeviceOfTheSearch) {
    LoadNetwork(MemoryDevice(1, "C2CF0101AAFF") + MemoryDevice(2, "C2CF0101BBFF"));
    // The driver itself is asked which device comes first, so the expected tag follows its search
    // order instead of assuming one.
    ASSERT_GE(ZTFirst(BusSession, DriverStateBuffer), 1);
    std::int16_t first[8] = {0};
    ZTRom(BusSession, DriverStateBuffer, first);
    DiscoveryRun(result_);
    const std::uint8_t expected = first[1] == 1 ? 0xAA : 0xBB; // byte 1 holds the index
    EXPECT_EQ(result_[4], expected);
}

TEST_F(TagFileSearchTest, ADeviceWithoutATagFileIsGivenUpAfterFiveFailedReads) {
    LoadNetwork(MemoryDevice(1, ""));
    for (int run = 1; run <= 5; ++run) {
        DiscoveryRun(result_);
        // Each run adds exactly one failed read, so the fifth brings the count to
        // kAttemptsGivenUp.
        ASSERT_EQ(DeviceAttempts.attempts[0], run);
    }
    EXPECT_EQ(DeviceAttempts.attempts[0], kAttemptsGivenUp);
    // From now on it is passed over: an unreadable file no longer changes its count.
    DiscoveryRun(result_);
    EXPECT_EQ(DeviceAttempts.attempts[0], kAttemptsGivenUp);
    EXPECT_EQ(DeviceAttempts.count, 1);
}

TEST_F(TagFileSearchTest, AnUnreadableFileCountsAsAFailedRead) {
    LoadNetwork(MemoryDevice(1, "C2CF802DFFFF"));
    const std::string rom = "0000000000000114";
    ASSERT_EQ(SimSetFileFault(rom.c_str(), SimFileFault::OpenFails), 1);
    DiscoveryRun(result_);
    EXPECT_EQ(result_[0], 0);
    EXPECT_EQ(DeviceAttempts.attempts[0], 1);
    // A file that opens but cannot be read counts the same as one that does not open. Two failures
    // are still below the limit of five, so the device is tried again once the fault is lifted.
    ASSERT_EQ(SimSetFileFault(rom.c_str(), SimFileFault::ReadFails), 1);
    DiscoveryRun(result_);
    EXPECT_EQ(DeviceAttempts.attempts[0], 2);
    // A successful read replaces the count of failures with kAttemptTagRead; the earlier failures
    // leave no trace.
    ASSERT_EQ(SimSetFileFault(rom.c_str(), SimFileFault::None), 1);
    DiscoveryRun(result_);
    EXPECT_EQ(result_[0], 0xC2);
    EXPECT_EQ(DeviceAttempts.attempts[0], kAttemptTagRead);
}

// The list has room for every device a network can hold: a tag on the last device of a full
// network is read once and then passed over, like any other.
TEST_F(TagFileSearchTest, TheLastDeviceOfAFullNetworkIsRecordedAndItsTagReadOnce) {
    std::string toml;
    // The devices without a file take every place in the list but one. If the list were one entry
    // short, the tag device could not be recorded and its tag would turn up again in later runs.
    for (int i = 1; i < kZoltMaxNetworkDevices; ++i)
        toml += MemoryDevice(i, "");
    toml += MemoryDevice(0xFFFFFF, "C2CF802DFFFF"); // searched last: its low bits are all 1
    LoadNetwork(toml);
    DiscoveryRun(result_);
    EXPECT_EQ(result_[0], 0xC2);
    ASSERT_EQ(DeviceAttempts.count, kZoltMaxNetworkDevices);
    EXPECT_EQ(DeviceAttempts.attempts[DeviceAttempts.count - 1], kAttemptTagRead);
    // The devices without a file fail once a run and reach the limit in run 5; runs 6 and 7 then
    // meet a network where every device is passed over.
    for (int run = 2; run <= 7; ++run) {
        DiscoveryRun(result_);
        EXPECT_EQ(result_[0], 0) << run;
        EXPECT_EQ(DeviceAttempts.count, kZoltMaxNetworkDevices) << run;
    }
    EXPECT_EQ(DeviceAttempts.attempts[0], kAttemptsGivenUp);
}

// With thermometers converted together the search meets only the families that hold files:
// memory devices of two families, between thermometers and a switch of other families.
class FileFamilySearchTest : public TagFileSearchTest {
  protected:
    void TearDown() override {
        // The convert mode is shared by the whole program, so it goes back to Each before another
        // test runs.
        SetConvertMode(ConvertMode::Each);
        TagFileSearchTest::TearDown();
    }

    static std::string Device(const char* rom, const char* kind, const std::string& file = "") {
        std::string toml =
            "[[device]]\nrom = \"" + std::string(rom) + "\"\nkind = \"" + kind + "\"\n";
        if (!file.empty())
            toml += "[[device.file]]\nname = \"TAGD\"\next = 0\nhex = \"" + file + "\"\n";
        return toml;
    }

    // Three of the seven devices are memory devices: two of family 14 with a tag each, and one of
    // family 01 without a file, which has to be given up.
    const std::string network_ =
        Device("0000000000000312", "temperature") + Device("0000000000000214", "memory", kTagA) +
        Device("0000000000000404", "switch") + Device("0000000000000501", "memory") +
        Device("0000000000000603", "temperature") + Device("0000000000000114", "memory", kTagB) +
        Device("0000000000000812", "temperature");
    static constexpr const char* kTagA = "C2CF0101AAFF";
    static constexpr const char* kTagB = "C2CF0101BBFF";
};

TEST_F(FileFamilySearchTest, FindsEveryTagAsTheSearchOverEveryDeviceDoes) {
    struct Case {
        ConvertMode mode;
        int devicesMet;      // in the list after the runs
        int runsOnceGivenUp; // search calls of one discovery run once every device is passed over
    };
    // Once all are passed over, a run takes one call for each device met and one more that answers
    // done: 7 + 1 = 8, or 3 + 1 = 4.
    const Case cases[] = {
        {ConvertMode::Each, 7, 8}, {ConvertMode::Together, 3, 4}, // the memory devices only
    };
    for (const Case& c : cases) {
        ResetDeviceAttemptsForTests();
        LoadNetwork(network_);
        SetConvertMode(c.mode);
        std::vector<std::uint8_t> tags;
        int runs = 0;
        // A run ends at the tag it reads, so two runs may stop short. The other five are enough to
        // give up the devices without a tag.
        for (int run = 0; run < 7; ++run) {
            runs = DiscoveryRun(result_);
            if (result_[0] == 0xC2)
                tags.push_back(result_[4]);
        }
        EXPECT_EQ(tags, (std::vector<std::uint8_t>{0xAA, 0xBB})) << static_cast<int>(c.mode);
        EXPECT_EQ(DeviceAttempts.count, c.devicesMet) << static_cast<int>(c.mode);
        EXPECT_EQ(runs, c.runsOnceGivenUp) << static_cast<int>(c.mode);
        // At least, not equal: the list holds devices given up and devices whose tag was read, and
        // the check relies on kAttemptTagRead being no smaller than kAttemptsGivenUp.
        for (int i = 0; i < DeviceAttempts.count; ++i)
            EXPECT_GE(DeviceAttempts.attempts[i], kAttemptsGivenUp) << i;
    }
}

TEST_F(FileFamilySearchTest, ATagDeviceThatComesLaterIsFound) {
    LoadNetwork(network_ + Device("0000000000000914", "memory", "C2CF0101CCFF"));
    SetConvertMode(ConvertMode::Together);
    ASSERT_EQ(SimSetAbsent("0000000000000914", 1), 1);
    // Seven runs settle every device present, so the one that appears afterwards is found among
    // devices that are all passed over. It is added as a fourth entry and the three before it
    // stay.
    for (int run = 0; run < 7; ++run)
        DiscoveryRun(result_);
    ASSERT_EQ(SimSetAbsent("0000000000000914", 0), 1);
    DiscoveryRun(result_);
    EXPECT_EQ(result_[4], 0xCC);
    EXPECT_EQ(DeviceAttempts.count, 4);
}

TEST_F(FileFamilySearchTest, ANetworkWithoutMemoryDevicesEndsAtOnce) {
    LoadNetwork(Device("0000000000000312", "temperature") + Device("0000000000000404", "switch"));
    SetConvertMode(ConvertMode::Together);
    // The two devices present are of other families, so the first call already answers done and
    // neither is entered in the list.
    EXPECT_EQ(DiscoveryRun(result_), 1);
    EXPECT_EQ(result_[0], 0);
    EXPECT_EQ(DeviceAttempts.count, 0);
}

} // namespace
