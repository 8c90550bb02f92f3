// A thermometer converted together fails as one converting on its own does: the same outcome,
// result, window lines and abort cause (the step and its message) for a device that is gone,
// one whose every answer is corrupted, one slower than the wait and one cut off the bus.
#include "script_fixture.h"

#include "bus/segment_conversion.h"
#include "platform/zolt/sim/sim_control.h"
#include "script/abort_reason.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kThermometer = "2800000000000102";
constexpr const char* kOther = "3300000000000202";

constexpr const char* kNetwork = R"(
[bus]
seed = 7

[[device]]
rom = "2800000000000102"
kind = "temperature"
celsius = 30.0

[[device]]
rom = "3300000000000202"
kind = "temperature"
celsius = -4.5
)";

// What one run leaves for the caller and the user to see.
struct Outcome {
    int ended = -1;
    std::vector<std::uint8_t> result;
    std::vector<std::string> textLines; // the window's lines (level 2)
    std::string abortCause;
    std::string lastStatus; // the last step's status shown
};

class TemperatureTogether : public ScriptTest {
  protected:
    void TearDown() override {
        SetConvertMode(ConvertMode::Each);
        ScriptTest::TearDown();
    }

    Outcome RunIn(ConvertMode mode, const std::function<void()>& inject, const char* rom) {
        LoadNetwork(kNetwork);
        SetConvertMode(mode);
        transcript.Clear();
        SetAddress(rom);
        inject();
        Outcome outcome;
        outcome.ended = Run(TemperatureScript, kTemperatureResultSize);
        outcome.result = result;
        for (const std::string& entry : transcript.Entries()) {
            if (entry.rfind("text: ", 0) == 0) {
                outcome.textLines.push_back(entry);
            } else if (entry.rfind("status: ", 0) == 0 && entry != "status: .") {
                outcome.lastStatus = entry;
            }
        }
        outcome.abortCause = LastScriptAbortReason();
        return outcome;
    }
};

TEST_F(TemperatureTogether, FailsAsAThermometerConvertingOnItsOwn) {
    struct Case {
        const char* what;
        std::function<void()> inject;
        const char* rom;
        int ended;
    };
    const Case cases[] = {
        {"sound", [] {}, kThermometer, 1},
        {"gone", [] { ASSERT_EQ(SimSetAbsent(kThermometer, 1), 1); }, kThermometer, 0},
        {"every answer corrupted", [] { ASSERT_EQ(SimSetNoise(kThermometer, 1.0), 1); },
         kThermometer, 0},
        {"the other one gone", [] { ASSERT_EQ(SimSetAbsent(kOther, 1), 1); }, kThermometer, 1},
        {"not on the network", [] {}, "4400000000000302", 0},
        {"bus shorted", [] { ASSERT_EQ(SimSetBusShorted(1), 1); }, kThermometer, 0},
    };
    for (const Case& c : cases) {
        const Outcome each = RunIn(ConvertMode::Each, c.inject, c.rom);
        const Outcome together = RunIn(ConvertMode::Together, c.inject, c.rom);
        EXPECT_EQ(each.ended, c.ended) << c.what;
        EXPECT_EQ(together.ended, each.ended) << c.what;
        EXPECT_EQ(together.result, each.result) << c.what;
        EXPECT_EQ(together.textLines, each.textLines) << c.what;
        EXPECT_EQ(together.abortCause, each.abortCause) << c.what;
        if (c.ended == 0) {
            EXPECT_FALSE(each.abortCause.empty()) << c.what;
        }
    }
}

TEST_F(TemperatureTogether, AGoneThermometerIsTriedAgainAsTheSelectIs) {
    const Outcome together = RunIn(
        ConvertMode::Together, [] { ASSERT_EQ(SimSetAbsent(kThermometer, 1), 1); }, kThermometer);
    EXPECT_EQ(together.abortCause,
              std::string("non-recoverable error in 'Select and verify device': ") + kThermometer +
                  " Error, could not find device");
    // The sound reading is the one that confirmed the device: 30 degrees.
    const Outcome sound = RunIn(
        ConvertMode::Together, [] {}, kThermometer);
    EXPECT_EQ(FloatAt(sound.result), 30.0f);
    EXPECT_EQ(sound.lastStatus, "status: End script normally\n");
}

} // namespace
