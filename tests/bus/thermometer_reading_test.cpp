// A reading of a thermometer's power-on value is believed only when a conversion of its own gives
// it again.
#include "bus/thermometer_reading.h"

#include "bus/device_transactions.h"
#include "platform/os/os_clock.h"
#include "tests/bus/bus_test_network.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kDevice = "00000000000001A8";

class BelievedTemperature : public bus_test::BusTest {
  protected:
    // Loads a network of this one device and selects it, ready for a convert command. The ASSERT
    // is why this returns void, and a failure in it leaves only this helper, not the test that
    // called it.
    void LoadThermometer(const std::string& kind, double celsius, bool supply) {
        LoadNetwork("[[device]]\nrom = \"" + std::string(kDevice) + "\"\nkind = \"" + kind +
                    "\"\ncelsius = " + std::to_string(celsius) +
                    "\nexternal_supply = " + (supply ? "true" : "false") + "\n");
        SetDevice(kDevice);
        ASSERT_EQ(SelectDevice(), 1);
    }
};

TEST_F(BelievedTemperature, APowerOnValueCountsOnlyWhenAConversionGivesItAgain) {
    struct Case {
        const char* what;
        const char* kind;
        double celsius;
        bool supply;
        bool convertedBefore;
        ThermometerRead outcome;
        float believed;
    };
    // A device that never converted shows 85 whatever its real temperature. At a real 21.5 the
    // extra conversion gives 21.5 and not 85 again, so the outcome is PowerOnValue and no
    // temperature is believed; at a real 85 the second reading agrees and counts as Good. Supply
    // and layout vary so that both ways of waiting and both power-on patterns are met.
    const Case cases[] = {
        {"a converted 21.5", "temperature", 21.5, false, true, ThermometerRead::Good, 21.5f},
        {"never converted, really 21.5", "temperature", 21.5, false, false,
         ThermometerRead::PowerOnValue, 0.0f},
        {"never converted, really 85", "temperature", 85.0, false, false, ThermometerRead::Good,
         85.0f},
        {"converted, really 85", "temperature", 85.0, true, true, ThermometerRead::Good, 85.0f},
        {"1/16: never converted, really -3.5", "temperature16", -3.5, true, false,
         ThermometerRead::PowerOnValue, 0.0f},
        {"1/16: never converted, really 85", "temperature16", 85.0, false, false,
         ThermometerRead::Good, 85.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadThermometer(c.kind, c.celsius, c.supply);
        // Without this step the scratchpad still holds its power-on value when the reading begins.
        if (c.convertedBefore) {
            ASSERT_EQ(TemperatureStartConversion(), 1);
            OsSleep(kLongestConversionMs);
            BusNormalLevel();
        }
        // No case expects 999, so a Good outcome that leaves the value unwritten is noticed.
        float celsius = 999.0f;
        EXPECT_EQ(ReadBelievedTemperature(&celsius), c.outcome);
        if (c.outcome == ThermometerRead::Good) {
            EXPECT_FLOAT_EQ(celsius, c.believed);
        }
    }
}

TEST_F(BelievedTemperature, OnlyThePowerOnValueCostsAConversion) {
    LoadThermometer("temperature", 21.5, true);
    ASSERT_EQ(TemperatureStartConversion(), 1);
    // The conversion is waited out before the clock is read, so the time measured below is that of
    // the reading alone.
    OsSleep(kLongestConversionMs);
    BusNormalLevel();
    const std::uint64_t before = OsMilliseconds();
    float celsius = 0.0f;
    ASSERT_EQ(ReadBelievedTemperature(&celsius), ThermometerRead::Good);
    // The limit lies above the bus's own time of some 30 ms and below the shortest conversion, 94
    // ms, so even one extra conversion would exceed it.
    EXPECT_LT(OsMilliseconds() - before, 50u); // a read, no conversion
}

// The wait after a convert command, on the virtual clock from the power supply read to the end of
// the scratchpad read (the bus's own time is some 30 ms of it).
TEST_F(BelievedTemperature, AConversionIsGivenTheTimeItsDeviceNeeds) {
    struct Case {
        const char* what;
        const char* settings;
        ThermometerRead outcome;
        std::uint64_t leastMs, mostMs;
    };
    // A device with its own supply can be asked whether it is done, so the wait ends soon after
    // 300 ms. A bus-powered one cannot answer while the level is held, so it gets the full 750 ms
    // although it finished at 300. The one that needs 1000 ms is given up at 750 instead of being
    // waited for. The 40 ms between least and most leave room for the bus's own time.
    const Case cases[] = {
        {"own supply, done in 300 ms: asked by slots",
         "kind = \"temperature\"\n"
         "external_supply = true\nconversion_ms = 300\n",
         ThermometerRead::Good, 300, 340},
        {"bus-powered: the level held for 750 ms", "kind = \"temperature\"\nconversion_ms = 300\n",
         ThermometerRead::Good, 750, 790},
        {"own supply, slower than its datasheet",
         "kind = \"temperature\"\nexternal_supply = true\nconversion_ms = 1000\n",
         ThermometerRead::NotFinished, 750, 790},
        {"bus-powered, 9 bits, its time not known yet",
         "kind = \"temperature16\"\nresolution = 9\n", ThermometerRead::Good, 750, 790},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadNetwork("[[device]]\nrom = \"00000000000002A8\"\ncelsius = 21.5\n" +
                    std::string(c.settings));
        SetDevice("00000000000002A8");
        ASSERT_EQ(SelectDevice(), 1);
        // Taken before the convert command, so that the whole wait is measured, wherever in the
        // two calls it is spent.
        const std::uint64_t start = OsMilliseconds();
        ASSERT_EQ(TemperatureStartConversion(), 1);
        float celsius = 0.0f;
        EXPECT_EQ(ReadBelievedTemperature(&celsius), c.outcome);
        const std::uint64_t took = OsMilliseconds() - start;
        EXPECT_GE(took, c.leastMs);
        EXPECT_LE(took, c.mostMs);
        if (c.outcome == ThermometerRead::Good) {
            EXPECT_FLOAT_EQ(celsius, 21.5f);
        }
    }
}

TEST_F(BelievedTemperature, AResolutionOnceReadShortensTheNextWait) {
    // No external supply is set, so the device cannot be asked when it is done. A shorter second
    // wait can come only from the resolution the first reading found.
    LoadNetwork("[[device]]\nrom = \"00000000000003A8\"\nkind = \"temperature16\"\n"
                "resolution = 9\ncelsius = 21.5\n");
    SetDevice("00000000000003A8");
    ASSERT_EQ(SelectDevice(), 1);
    float celsius = 0.0f;
    ASSERT_EQ(TemperatureStartConversion(), 1);
    ASSERT_EQ(ReadBelievedTemperature(&celsius), ThermometerRead::Good);
    // The clock starts after the first reading, which still waits the full 750 ms because the
    // resolution is not known until its scratchpad has been read.
    const std::uint64_t start = OsMilliseconds();
    ASSERT_EQ(TemperatureStartConversion(), 1);
    ASSERT_EQ(ReadBelievedTemperature(&celsius), ThermometerRead::Good);
    EXPECT_LT(OsMilliseconds() - start, 120u); // 94 ms at 9 bits, and the bus's own time
    EXPECT_FLOAT_EQ(celsius, 21.5f);
}

// A bus-powered device whose resolution went up since its time was learnt: the wait held for the
// old time is too short, and the reading converts once more with the time its scratchpad gives.
TEST_F(BelievedTemperature, AResolutionGoneUpIsGivenItsNewTime) {
    // The text ends at the resolution so that the same device, with the same ROM, can be loaded
    // first at 9 and then at 12 bits.
    const std::string device = "[[device]]\nrom = \"00000000000004A8\"\nkind = \"temperature16\"\n"
                               "celsius = 21.5625\nresolution = ";
    LoadNetwork(device + "9\n");
    SetDevice("00000000000004A8");
    ASSERT_EQ(SelectDevice(), 1);
    float celsius = 0.0f;
    ASSERT_EQ(TemperatureStartConversion(), 1);
    ASSERT_EQ(ReadBelievedTemperature(&celsius), ThermometerRead::Good);
    // 21.5625 is 345 sixteenths; 9 bits clear the low three bits, leaving 344, or 21.5. The two
    // resolutions thus give different values for one temperature.
    EXPECT_FLOAT_EQ(celsius, 21.5f); // 9 bits
    // The time learnt at 9 bits, 94 ms, outlives the new network, while 12 bits need 750 ms. The
    // device has to be set and selected again after loading.
    LoadNetwork(device + "12\n");
    SetDevice("00000000000004A8");
    ASSERT_EQ(SelectDevice(), 1);
    ASSERT_EQ(TemperatureStartConversion(), 1);
    ASSERT_EQ(ReadBelievedTemperature(&celsius), ThermometerRead::Good);
    // Only a finished conversion at 12 bits gives this value, so it shows that the reading did not
    // settle for what the short wait left.
    EXPECT_FLOAT_EQ(celsius, 21.5625f); // 12 bits, converted to the end
}

TEST(ThermometerReadReason, SaysWhyOnlyWhereTheMessageDoesNot) {
    // Callers must be ready for a null pointer: Good and Failed have no reason to add, and only
    // the other two outcomes return text.
    EXPECT_EQ(ThermometerReadReason(ThermometerRead::Good), nullptr);
    EXPECT_EQ(ThermometerReadReason(ThermometerRead::Failed), nullptr);
    EXPECT_STREQ(ThermometerReadReason(ThermometerRead::PowerOnValue),
                 "power-on value (the device lost its supply or did not convert)");
    EXPECT_STREQ(ThermometerReadReason(ThermometerRead::NotFinished), "conversion not finished");
}

} // namespace
