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
        if (c.convertedBefore) {
            ASSERT_EQ(TemperatureStartConversion(), 1);
            OsSleep(kLongestConversionMs);
            BusNormalLevel();
        }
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
    OsSleep(kLongestConversionMs);
    BusNormalLevel();
    const std::uint64_t before = OsMilliseconds();
    float celsius = 0.0f;
    ASSERT_EQ(ReadBelievedTemperature(&celsius), ThermometerRead::Good);
    EXPECT_LT(OsMilliseconds() - before, 50u); // a read, no conversion
}

TEST(ThermometerReadReason, SaysWhyOnlyWhereTheMessageDoesNot) {
    EXPECT_EQ(ThermometerReadReason(ThermometerRead::Good), nullptr);
    EXPECT_EQ(ThermometerReadReason(ThermometerRead::Failed), nullptr);
    EXPECT_STREQ(ThermometerReadReason(ThermometerRead::PowerOnValue),
                 "power-on value (the device lost its supply or did not convert)");
    EXPECT_STREQ(ThermometerReadReason(ThermometerRead::NotFinished), "conversion not finished");
}

} // namespace
