// What the scan hands on for thermometers that are slow or lose their supply, on the simulated
// network: a power-on reset is never a reading of 85 degrees while a real 85 is; a thermometer
// converting in 700 ms gives its new value in the same pass, converting on its own or together.
#include "pass_recorder.h"

#include "app/program/scan_cycle.h"
#include "app/program/scan_driver.h"
#include "app/program/tag_table.h"
#include "bus/bus_globals.h"
#include "bus/conversion_wait.h"
#include "bus/segment_conversion.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "readings/reading_sink.h"
#include "router/output_router.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/thermometer_network.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kMostTicks = 20000;

class ThermometerReadings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        BindClusterHandlers();
        before_ = SetOutputTarget(nullptr);
    }
    void TearDown() override {
        SetConvertMode(ConvertMode::Each);
        SetOutputTarget(before_);
        SimSetLockDirectory(nullptr);
        OsUseRealClock();
    }

    // Two thermometers (10.0 and 10.5 degrees) and their tag; `last` replaces the second one's
    // temperature line with its own settings. Returns the second one's ROM.
    std::string Load(const std::string& last) {
        std::string text = ThermometerNetworkText({.thermometers = 2});
        const std::string celsius = "celsius = 10.5\n";
        const std::size_t at = text.rfind(celsius);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, celsius.size(), last);
        return LoadText(text);
    }
    std::string LoadText(const std::string& text) {
        ForgetConversionTimes(); // what earlier networks' thermometers took
        OsUseVirtualClock(0);
        SimSetLockDirectory(folder_.Path().c_str());
        char error[256] = "";
        EXPECT_EQ(SimLoadNetworkText(text.c_str(), error, sizeof error), 1) << error;
        ResetDeviceAttemptsForTests();
        ResetScanCycle();
        ZTReadDefaultPort(&PortNum, &PortType);
        SimDeviceView view;
        EXPECT_EQ(SimDeviceAt(SimDeviceCount() - 1, &view), 1);
        return view.rom;
    }

    void Scan(PassRecorder& sink, int passes) {
        TagTable table;
        ScanDriver driver(
            table, [](int) {}, [] { return false; }, ScanDriver::StopRule::AtOnce);
        driver.SetReadingSink(&sink);
        driver.SetPassLimit(passes);
        for (int tick = 0; tick < kMostTicks && driver.Elapsed(); ++tick) {
        }
        ASSERT_EQ(driver.PassesDone(), passes);
    }

    static std::vector<const Reading*> Of(const PassRecorder& sink, const std::string& rom) {
        std::vector<const Reading*> found;
        for (const Reading& reading : sink.readings) {
            if (reading.rom == rom) {
                found.push_back(&reading);
            }
        }
        return found;
    }

    ScratchFolder folder_{"tressel-thermometers"};
    OutputTarget* before_ = nullptr;
};

TEST_F(ThermometerReadings, APowerOnResetIsNeverAReadingARealEightyFiveIs) {
    struct Case {
        const char* what;
        const char* settings;
        bool realEightyFive;
    };
    const Case cases[] = {
        {"resetting half the time",
         "celsius = 10.5\nexternal_supply = true\npower_on_reset = 0.5\n", false},
        {"really at 85", "celsius = 85.0\nexternal_supply = true\n", true},
        {"really at 85, bus-powered", "celsius = 85.0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string rom = Load(c.settings);
        PassRecorder sink;
        Scan(sink, 12);
        int good = 0;
        int powerOn = 0;
        for (const Reading* reading : Of(sink, rom)) {
            if (reading->status == ReadingStatus::Ok) {
                ++good;
                ASSERT_FALSE(reading->values.empty());
                EXPECT_EQ(reading->values[0].value, c.realEightyFive ? 85.0 : 10.5);
            } else {
                EXPECT_NE(reading->reason.find("power-on value (the device lost its supply or did "
                                               "not convert)"),
                          std::string::npos)
                    << reading->reason;
                ++powerOn;
            }
        }
        EXPECT_GT(good, 0);
        EXPECT_EQ(powerOn > 0, !c.realEightyFive);
    }
}

TEST_F(ThermometerReadings, ASevenHundredMillisecondConversionGivesItsNewValueInTheSamePass) {
    struct Case {
        const char* what;
        ConvertMode mode;
        const char* settings;
    };
    const Case cases[] = {
        {"each, own supply", ConvertMode::Each,
         "celsius = 10.5\nconversion_ms = 700\nexternal_supply = true\n"},
        {"each, bus-powered", ConvertMode::Each, "celsius = 10.5\nconversion_ms = 700\n"},
        {"together, own supply", ConvertMode::Together,
         "celsius = 10.5\nconversion_ms = 700\nexternal_supply = true\n"},
        {"together, bus-powered", ConvertMode::Together, "celsius = 10.5\nconversion_ms = 700\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string rom = Load(c.settings);
        SetConvertMode(c.mode);
        PassRecorder sink;
        // Each pass the thermometer is a degree warmer than in the pass before.
        sink.afterPass = [&rom](int passes) { SimSetTemperature(rom.c_str(), 10.5 + passes); };
        Scan(sink, 4);
        const std::vector<const Reading*> readings = Of(sink, rom);
        ASSERT_EQ(readings.size(), 4u);
        for (std::size_t pass = 0; pass < readings.size(); ++pass) {
            ASSERT_EQ(readings[pass]->status, ReadingStatus::Ok) << readings[pass]->reason;
            EXPECT_EQ(readings[pass]->values[0].value, 10.5 + static_cast<double>(pass))
                << "pass " << pass + 1;
        }
    }
}

// Converting together, the segment waits for the slowest thermometer it holds: 1/16-degree ones
// at 9 bits need 94 ms, not the 750 ms of the half-degree one.
TEST_F(ThermometerReadings, TogetherTheSegmentWaitsForItsSlowestResolution) {
    struct Case {
        const char* what;
        const char* kind;
        std::int64_t leastMs, mostMs; // from a reading to the next pass's, the wait in between
    };
    const Case cases[] = {
        {"9 bits", "kind = \"temperature16\"\nresolution = 9\n", 94, 400},
        {"half-degree", "kind = \"temperature\"\n", 750, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = ThermometerNetworkText({.thermometers = 2});
        const std::string half = "kind = \"temperature\"\n";
        for (std::size_t at = text.find(half); at != std::string::npos;
             at = text.find(half, at + 1)) {
            text.replace(at, half.size(), c.kind);
        }
        const std::string rom = LoadText(text);
        SetConvertMode(ConvertMode::Together);
        PassRecorder sink;
        Scan(sink, 3);
        const std::vector<const Reading*> readings = Of(sink, rom);
        ASSERT_EQ(readings.size(), 3u);
        for (const Reading* reading : readings) {
            ASSERT_EQ(reading->status, ReadingStatus::Ok) << reading->reason;
        }
        // Pass 1 knows no thermometer yet and waits 750 ms; the passes after it wait for what
        // the pass before read.
        for (std::size_t pass = 1; pass < readings.size(); ++pass) {
            const std::int64_t apart = readings[pass]->timeMs - readings[pass - 1]->timeMs;
            EXPECT_GE(apart, c.leastMs) << "pass " << pass + 1;
            EXPECT_LE(apart, c.mostMs) << "pass " << pass + 1;
        }
    }
}

} // namespace
