// Bus time: every operation moves the virtual clock by its standard-speed time, nothing with
// [bus] timing = "none"; and a convert command after a skip-ROM reaches every thermometer the bus
// reaches, each finishing in its own conversion time.
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <functional>

namespace {

constexpr const char* kHall = "D6000000004711A2";
constexpr const char* kSlow = "AF000000009B24A2";
constexpr const char* kFreezer = "AE000000000D52A2";

const char* const kDevices = R"(
[[device]]
rom = "D6000000004711A2"
kind = "temperature"
celsius = 21.5
conversion_ms = 400

[[device]]
rom = "AF000000009B24A2"
kind = "temperature"
celsius = 30.0
conversion_ms = 750

[[device]]
rom = "30000000003A07A4"
kind = "coupler"

[[device]]
rom = "AE000000000D52A2"
kind = "temperature"
celsius = -18.0
conversion_ms = 400
parent = "30000000003A07A4"
branch = "main"
)";

double Celsius(const std::vector<std::uint8_t>& pad) {
    const int raw = (pad[1] & 1) ? pad[0] - 256 : pad[0];
    return raw / 2.0;
}

class BusTime : public zolt_test::SimTest {
  public:
    // The operations of the table below reach the session through these.
    using SimTest::Select;
    using SimTest::session_;
    using SimTest::state_;
    using SimTest::StrongSelect;
};

struct TimedOperation {
    const char* what;
    int repeats;
    double microseconds; // standard-speed time of one
    std::function<void(BusTime&)> once;
};

TEST_F(BusTime, EachOperationTakesItsStandardSpeedTimeOrNoneWhenSwitchedOff) {
    const TimedOperation operations[] = {
        {"reset", 25, 960, [](BusTime& t) { ZTSetup(t.session_); }},
        {"select", 10, 6000, [](BusTime& t) { t.Select(kHall); }},
        {"confirmed select", 25, 14960, [](BusTime& t) { t.StrongSelect(kHall); }},
        {"search step", 25, 14960, [](BusTime& t) { ZTFirst(t.session_, t.state_); }},
        {"family search step", 25, 14960,
         [](BusTime& t) { ZTFamilyFirst(t.session_, t.state_, 0xA1); }},
        {"byte", 100, 560, [](BusTime& t) { ZTTouchByte(t.session_, 0xFF); }},
        {"block of 10", 10, 5600,
         [](BusTime& t) {
             std::uint8_t block[10] = {0xBE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
             ZTBlockStream(t.session_, block, 10);
         }},
    };
    for (const char* timing : {"standard", "none"}) {
        Load(std::string("[bus]\ntiming = \"") + timing + "\"\n" + kDevices);
        const bool timed = std::string(timing) == "standard";
        for (const TimedOperation& op : operations) {
            const std::uint64_t before = OsMilliseconds();
            for (int i = 0; i < op.repeats; ++i) {
                op.once(*this);
            }
            const double expected = timed ? op.repeats * op.microseconds / 1000.0 : 0.0;
            // Whole milliseconds reach the clock; less than one may be carried in or out.
            EXPECT_NEAR(static_cast<double>(OsMilliseconds() - before), expected, 1.0)
                << op.what << ", timing " << timing;
        }
        ZTEndSession(session_);
        session_ = 0;
    }
}

TEST_F(BusTime, ConvertAfterSkipRomReachesEveryThermometerOnTheBusInItsOwnTime) {
    Load(kDevices);
    const auto convertAll = [this] {
        ASSERT_EQ(ZTSetup(session_), 1);
        ZTTouchByte(session_, 0xCC);
        ZTTresselLevel(session_, 0, 1, 2);
        ZTTouchByte(session_, 0x44);
        OsSleep(500);
        ZTTresselLevel(session_, 0, 0, 0);
    };
    convertAll();
    // The freezer's branch is off; the slow device needs 750 ms and keeps its power-on value.
    EXPECT_EQ(Celsius(ReadScratchpad(kHall)), 21.5);
    EXPECT_EQ(Celsius(ReadScratchpad(kSlow)), 85.0);
    double freezer = 0;
    ASSERT_EQ(SimReadConvertedTemperature(kFreezer, &freezer), 1);
    EXPECT_EQ(freezer, 85.0);

    // Main branch on (0xA5, echoed): the freezer is on the bus for the next conversion.
    Select("30000000003A07A4");
    EXPECT_EQ(Block({0xA5, 0xFF})[1], 0xA5);
    convertAll();
    EXPECT_EQ(Celsius(ReadScratchpad(kFreezer)), -18.0);
}

TEST_F(BusTime, OnlyASkipRomOpensTheBusToEveryDevice) {
    Load(kDevices);
    // A bare reset and a convert command with no ROM command before it: nobody listens.
    ASSERT_EQ(ZTSetup(session_), 1);
    ZTTresselLevel(session_, 0, 1, 2);
    ZTTouchByte(session_, 0x44);
    OsSleep(500);
    ZTTresselLevel(session_, 0, 0, 0);
    EXPECT_EQ(Celsius(ReadScratchpad(kHall)), 85.0);
}

} // namespace
