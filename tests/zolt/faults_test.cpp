// Injected faults through the ZT operations: absent and vanishing devices (also on a schedule of
// the network's time), noisy answers at a given seed, a shorted bus, a hardware fault, an adapter
// that is not available.
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <algorithm>

namespace {

using zolt_test::Crc8;

// Sets up faults on the simulated adapter and checks what the ZT calls return while they last and,
// for several of them, after they end. NetworkWith supplies a network of two thermometers, so that
// one can be faulty while the other shows whether the bus itself still works. A fault is given
// either as a key in the network text, read by Load, or through a SimSet call on the network
// already loaded. The tests of random faults load the same text again to restart the random
// sequence, and the tests of schedules put the virtual clock at exact milliseconds.
constexpr const char* kFirst = "D6000000004711A2";
constexpr const char* kSecond = "AF000000009B24A2";

// Position alone decides which TOML table the arguments belong to. `bus` comes before the first
// device and so must bring its own [bus] header; `secondDevice` follows the second device's last
// key, so a bare "noise = 0.05\n" becomes a key of that device. Either may be empty.
std::string NetworkWith(const std::string& bus, const std::string& secondDevice) {
    return bus + R"(
[[device]]
rom = "D6000000004711A2"
kind = "temperature"
celsius = 20.0

[[device]]
rom = "AF000000009B24A2"
kind = "temperature"
)" + secondDevice;
}

class Faults : public zolt_test::SimTest {
  protected:
    // Reads the scratchpad `reads` times; true where the CRC failed.
    std::vector<bool> CrcFailures(const char* rom, int reads) {
        std::vector<bool> failures;
        for (int i = 0; i < reads; ++i) {
            const std::vector<std::uint8_t> pad = ReadScratchpad(rom);
            // The CRC runs over the whole pad with the received check byte at its end, which gives
            // 0 when that byte fits the data before it.
            failures.push_back(Crc8(pad.data(), pad.size()) != 0);
        }
        return failures;
    }
};

TEST_F(Faults, AbsentDeviceLeavesTheBusHighWhileOthersStillAnswer) {
    Load(NetworkWith("", "absent = true\n"));
    // Select only reports that some device answered the reset, so it gives 1 here although the
    // addressed device is gone. The nine 0xFF bytes and the 0 from StrongSelect are what tell the
    // absence.
    EXPECT_EQ(Select(kSecond), 1) << "the other device answers the reset";
    EXPECT_EQ(ReadScratchpad(kSecond), std::vector<std::uint8_t>(9, 0xFF));
    EXPECT_EQ(StrongSelect(kSecond), 0);
    EXPECT_EQ(SearchAll(), std::vector<std::string>{kFirst});

    ASSERT_EQ(SimSetAbsent(kFirst, 1), 1);
    EXPECT_EQ(Select(kFirst), 0) << "nobody answers the reset";

    ASSERT_EQ(SimSetAbsent(kSecond, 0), 1);
    EXPECT_EQ(StrongSelect(kSecond), 1);
    EXPECT_EQ(Crc8(ReadScratchpad(kSecond).data(), 9), 0);
}

TEST_F(Faults, AFlappingDeviceDropsOutAtASearchStartUntilTheNext) {
    const std::string network = NetworkWith("[bus]\nseed = 5\n", "flap = 0.5\n");
    Load(network);
    // The drop-out is drawn when a search starts, so this check must come before the first
    // SearchAll; after one, the device might already be out.
    EXPECT_EQ(StrongSelect(kSecond), 1) << "no search yet: nothing drawn";
    std::vector<bool> inSearch;
    for (int i = 0; i < 20; ++i) {
        const std::vector<std::string> found = SearchAll();
        inSearch.push_back(std::count(found.begin(), found.end(), kSecond) == 1);
        EXPECT_EQ(std::count(found.begin(), found.end(), kFirst), 1) << "the other stays";
        EXPECT_EQ(StrongSelect(kSecond), inSearch.back() ? 1 : 0) << "out until the next search";
    }
    const auto found = std::count(inSearch.begin(), inSearch.end(), true);
    // With a chance of 0.5 and a fixed seed, the 20 searches must show both outcomes; 0 or 20
    // would mean that the key has no effect or that the state never changes.
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 20);

    // Loading again restarts the random sequence. This loop leaves out the StrongSelect calls of
    // the first one and still expects the same pattern, so a select must not use up a random draw.
    Load(network);
    for (int i = 0; i < 20; ++i) {
        const std::vector<std::string> again = SearchAll();
        EXPECT_EQ(std::count(again.begin(), again.end(), kSecond) == 1, inSearch[i])
            << "the same seed drops it out at the same searches";
    }
}

TEST_F(Faults, DeviceVanishingMidTransactionGoesHigh) {
    Load(NetworkWith("", ""));
    ASSERT_EQ(Select(kFirst), 1);
    std::vector<std::uint8_t> block = Block({0xBE, 0xFF, 0xFF});
    EXPECT_NE(block[1], 0xFF) << "the first scratchpad byte came";
    ASSERT_EQ(SimSetAbsent(kFirst, 1), 1);
    // No reset or select comes between the two blocks, so these read slots continue the scratchpad
    // read begun above. With the device gone nothing pulls the line low, and each slot reads as
    // ones.
    block = Block({0xFF, 0xFF, 0xFF});
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST_F(Faults, AbsentScheduleTakesADeviceAndWhatHangsBehindItOffTheBusForAWhile) {
    constexpr const char* kCoupler = "30000000003A07A4";
    constexpr const char* kFreezer = "AE000000000D52A2";
    // Without bus time: the search is checked at exact moments of the clock.
    Load(std::string(R"(
[bus]
timing = "none"

[[device]]
rom = "D6000000004711A2"
kind = "temperature"

[[device]]
rom = "30000000003A07A4"
kind = "coupler"
absent = { points = [[0, 0], [40, 1], [60, 0]] }

[[device]]
rom = "AE000000000D52A2"
kind = "temperature"
parent = "30000000003A07A4"
branch = "main"
)"));
    ASSERT_EQ(Select(kCoupler), 1);
    // The freezer hangs behind the main branch, so without this step no search would find it. The
    // branch is switched on once, before the loop; the moment at 60000 therefore also expects it
    // to be on after the coupler's absence.
    ASSERT_EQ(Block({0xA5, 0xFF})[1], 0xA5) << "main branch on";

    struct Moment {
        std::uint64_t ms;
        std::vector<std::string> found; // sorted
    };
    // In ascending text order, because the loop sorts what it found before comparing.
    const std::vector<std::string> all = {kCoupler, kFreezer, kFirst};
    // Schedule points are in seconds and the clock in milliseconds, so [40, 1] takes effect at
    // 40000. The value holds until the next point without a ramp: at 39999 the coupler is still
    // there, at 59999 still gone.
    const Moment moments[] = {
        {0, all}, {39999, all}, {40000, {kFirst}}, {59999, {kFirst}}, {60000, all},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.ms);
        OsUseVirtualClock(moment.ms);
        std::vector<std::string> found = SearchAll();
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, moment.found);
        const bool gone = moment.found.size() == 1;
        EXPECT_EQ(StrongSelect(kCoupler), gone ? 0 : 1);
        SimDeviceView coupler{};
        SimDeviceView freezer{};
        // The index follows the order of the devices in the network text: 0 is the plain
        // thermometer, 1 the coupler, 2 the freezer.
        ASSERT_EQ(SimDeviceAt(1, &coupler), 1);
        ASSERT_EQ(SimDeviceAt(2, &freezer), 1);
        EXPECT_EQ(coupler.absent, gone ? 1 : 0);
        EXPECT_EQ(freezer.absent, 0) << "only its way is cut";
        EXPECT_EQ(freezer.reachable, gone ? 0 : 1);
    }

    // A setting at run time replaces the schedule.
    OsUseVirtualClock(45000);
    // At 45 s the schedule says gone, so an answer can only come from the setting.
    ASSERT_EQ(SimSetAbsent(kCoupler, 0), 1);
    EXPECT_EQ(StrongSelect(kCoupler), 1);
    // The opposite case: at 10 s the schedule says there, and the setting must still take the
    // device away.
    OsUseVirtualClock(10000);
    ASSERT_EQ(SimSetAbsent(kCoupler, 1), 1);
    EXPECT_EQ(StrongSelect(kCoupler), 0);
}

TEST_F(Faults, NoisyAnswersFailTheirCrcRepeatablyForASeed) {
    const std::string network = NetworkWith("[bus]\nseed = 7\n", "noise = 0.05\n");
    Load(network);
    const std::vector<bool> first = CrcFailures(kSecond, 200);
    const auto failed = std::count(first.begin(), first.end(), true);
    // Nine bytes at 5 % each: about a third of the reads fail.
    EXPECT_GT(failed, 20);
    // The chance that at least one of nine bytes is hit is 1 - 0.95^9, about 0.37, or some 74 of
    // 200 reads. The bounds are wide so that they hold for more than one particular random
    // sequence.
    EXPECT_LT(failed, 150);
    EXPECT_EQ(std::count(first.begin(), first.end(), false), 200 - failed);

    Load(network);
    EXPECT_EQ(CrcFailures(kSecond, 200), first) << "the same seed gives the same faults";

    // Changes the seed without a new load. The whole pattern of 200 reads is compared, not the
    // number of failures, which could be equal for two seeds.
    ASSERT_EQ(SimSetSeed(8), 1);
    EXPECT_NE(CrcFailures(kSecond, 200), first);

    const std::vector<bool> quiet = CrcFailures(kFirst, 50);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), true), 0) << "only the noisy device";
    ASSERT_EQ(SimSetNoise(kSecond, 0.0), 1);
    const std::vector<bool> cured = CrcFailures(kSecond, 50);
    EXPECT_EQ(std::count(cured.begin(), cured.end(), true), 0);
    // Noise is a probability, so a value above 1 is refused with 0.
    EXPECT_EQ(SimSetNoise(kSecond, 1.5), 0);
}

TEST_F(Faults, ShortedBusAndHardwareFaultShowInSetup) {
    struct Case {
        const char* bus;
        int setup;
        // Expected from Select, ZTStrongAccess and ZTFirst alike.
        int access;
        int readSlot; // what a read slot gives
    };
    // A readSlot of -1 skips the read check for the sound bus, where the byte would be scratchpad
    // data. A shorted line is held low and reads 0x00; with the hardware fault the slot gives
    // 0xFF.
    const Case cases[] = {
        {"", 1, 1, -1},
        {"[bus]\nshorted = true\n", 2, 0, 0x00},
        {"[bus]\nhardware_fault = true\n", 3, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        Load(NetworkWith(c.bus, ""));
        EXPECT_EQ(ZTSetup(session_), c.setup);
        EXPECT_EQ(Select(kFirst), c.access);
        EXPECT_EQ(ZTStrongAccess(session_, state_), c.access);
        EXPECT_EQ(ZTFirst(session_, state_), c.access);
        if (c.readSlot >= 0) {
            EXPECT_EQ(Block({0xBE, 0xFF}).back(), c.readSlot);
        }
    }
    Load(NetworkWith("", ""));
    ASSERT_EQ(SimSetBusShorted(1), 1);
    EXPECT_EQ(ZTSetup(session_), 2);
    // Each fault is cleared before the next is set, so that the setup result can be put down to
    // one of them.
    ASSERT_EQ(SimSetBusShorted(0), 1);
    ASSERT_EQ(SimSetHardwareFault(1), 1);
    EXPECT_EQ(ZTSetup(session_), 3);
    ASSERT_EQ(SimSetHardwareFault(0), 1);
    EXPECT_EQ(ZTSetup(session_), 1);
}

TEST_F(Faults, ShortedScheduleShortsTheBusForAWhileAndItCarriesAnswersAgainAfter) {
    // Without bus time: the bus is checked at exact moments of the clock.
    Load(NetworkWith("[bus]\ntiming = \"none\"\n"
                     "shorted = { points = [[0, 0], [30, 1], [90, 0]], repeat = 600 }\n",
                     ""));
    struct Moment {
        std::uint64_t ms;
        bool shorted;
    };
    // Shorted from 30 s to 90 s in each period of 600 s. The second round shows the repeat: 630000
    // is 600 s + 30 s, shorted again, and 690000 is 600 s + 90 s, free again.
    const Moment moments[] = {
        {0, false},     {29999, false},  {30000, true},  {89999, true},
        {90000, false}, {629999, false}, {630000, true}, {690000, false},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.ms);
        OsUseVirtualClock(moment.ms);
        EXPECT_EQ(ZTSetup(session_), moment.shorted ? 2 : 1);
        EXPECT_EQ(Select(kFirst), moment.shorted ? 0 : 1);
        EXPECT_EQ(SearchAll().empty(), moment.shorted);
        if (moment.shorted) {
            EXPECT_EQ(Block({0xBE, 0xFF}).back(), 0x00) << "a shorted bus reads low";
        } else {
            const std::vector<std::uint8_t> pad = ReadScratchpad(kFirst);
            EXPECT_EQ(Crc8(pad.data(), pad.size()), 0);
        }
    }
    // A setting at run time replaces the schedule.
    OsUseVirtualClock(40000);
    // 40 s lies inside the shorted stretch, so the sound setup below must come from the setting.
    ASSERT_EQ(SimSetBusShorted(0), 1);
    EXPECT_EQ(ZTSetup(session_), 1);
}

TEST_F(Faults, AdapterNotAvailableGivesANegativeSession) {
    Load(NetworkWith("[bus]\nunavailable_ports = [2]\n", ""));
    // session_ is given a new session below, so the fixture's own one is ended while its number is
    // still known.
    ZTEndSession(session_);
    EXPECT_LT(ZTExtendedStartSession(2, kZoltSimulatedPortType, nullptr), 0);
    session_ = ZTExtendedStartSession(3, kZoltSimulatedPortType, nullptr);
    EXPECT_GT(session_, 0);

    ASSERT_EQ(SimSetPortAvailable(3, 0), 1);
    EXPECT_LT(ZTExtendedStartSession(3, kZoltSimulatedPortType, nullptr), 0);
    ASSERT_EQ(SimSetPortAvailable(3, 1), 1);
    session_ = ZTExtendedStartSession(3, kZoltSimulatedPortType, nullptr);
    EXPECT_GT(session_, 0);
    // Port numbers end at 15, so 16 is refused and changes nothing that a session could use.
    EXPECT_EQ(SimSetPortAvailable(16, 0), 0);
}

} // namespace
