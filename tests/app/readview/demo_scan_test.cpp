// The readings window's model and the alarms on the demo network's real scan cycle, on the
// virtual clock: the outdoor thermometer's day curve crosses the limits, a sensor that vanishes
// fails, raises the no-reading alarm and comes back; the events land in a real history file.
#include "app/program/scan_cycle.h"
#include "app/program/tag_table.h"
#include "app/readview/plot_window.h"
#include "app/readview/readings_model.h"
#include "app/readview/readings_window.h"
#include "app/windows/escape_key_filter.h"
#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "history/history_reader.h"
#include "history/history_store.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_keyboard.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "readings/alarm_evaluator.h"
#include "readings/reading_flow.h"
#include "router/output_router.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr const char* kOutdoorRom = "AF000000009B24A2"; // 8 °C at start, 13.5 °C after 900 s
constexpr const char* kIndoorRom = "D6000000004711A2";  // 21.5 °C

// Runs the real scan cycle over the simulated demo network. ScanTick hands its readings to flow_,
// which has the history store and the table model attached; the tests then look at the model's
// cells and read the history file back from disk. The clock, the lock directory and the output
// target are state of the whole process, so TearDown puts them back for the next test.
class DemoScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X's, so it needs the string's own
        // buffer, and folder_ can be filled only after the call.
        std::string pattern = std::filesystem::temp_directory_path() / "tressel-demoscan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        BindClusterHandlers();
        // The clock is set to 0 before the network, the scan cycle and the store are set up, so
        // the seconds given to ScanFor add up from the start of the outdoor curve.
        OsUseVirtualClock(0);
        SimSetLockDirectory(folder_.c_str());
        ASSERT_EQ(SimLoadDemoNetwork(), 1);
        ResetDeviceAttemptsForTests();
        ResetScanCycle();
        // The call returns the target that was set until now; before_ keeps it for TearDown.
        before_ = SetOutputTarget(nullptr);
        ZTReadDefaultPort(&PortNum, &PortType);
        std::string error;
        store_ = HistoryStore::Open(folder_ + "/h.sqlite", kDefaultKeepDays, &error);
        // A failed ASSERT in SetUp skips the test body, but GoogleTest still calls TearDown.
        ASSERT_NE(store_, nullptr) << error;
        flow_.SetStore(store_.get());
        flow_.Add(&model_);
    }
    void TearDown() override {
        SetOutputTarget(before_);
        SimSetLockDirectory(nullptr);
        OsUseRealClock();
        // The store is closed before its folder is deleted, so that no database file is removed
        // while still open.
        store_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Scans until the virtual clock has moved on by `seconds`.
    void ScanFor(int seconds) {
        // One tick stands for 100 ms, so ScanFor(20) makes 200 calls of ScanTick. No real time is
        // waited for.
        for (int tick = 0; tick < seconds * 10; ++tick) {
            OsAdvanceClock(100);
            ScanTick(
                table_, [](int) {}, &flow_);
        }
    }
    // Gives -1 when no row has this ROM, which is why callers assert on 0 or more first. The tests
    // keep the row number over later scans, so they count on rows staying in place.
    int RowOfRom(const char* rom) const {
        for (int row = 0; row < model_.rowCount(); ++row) {
            if (model_.LastReading(row)->rom == rom) {
                return row;
            }
        }
        return -1;
    }
    QString Text(int row, int column) const {
        return model_.data(model_.index(row, column)).toString();
    }
    bool Marked(int row) const {
        return model_.data(model_.index(row, 0), ReadingsModel::MarkedRole).toBool();
    }
    // The failed readings the history holds.
    std::vector<Reading> StoredFailures() {
        std::string error;
        // Opens a reader of its own while store_ still has the file open, so the result is what
        // was written to the file and not what the flow holds in memory.
        auto reader = HistoryReader::Open(folder_ + "/h.sqlite", &error);
        EXPECT_NE(reader, nullptr) << error;
        std::vector<Reading> failed;
        if (reader) {
            EXPECT_TRUE(reader->ForEachReading(
                {},
                [&](const Reading& reading) {
                    if (reading.status != ReadingStatus::Ok) {
                        failed.push_back(reading);
                    }
                    return true;
                },
                &error))
                << error;
        }
        return failed;
    }
    std::vector<AlarmEvent> StoredAlarms() {
        std::string error;
        auto reader = HistoryReader::Open(folder_ + "/h.sqlite", &error);
        // EXPECT and not ASSERT, since a fatal assertion can only return from a void function. The
        // check of the reader below then guards the null case, and the caller gets an empty list.
        EXPECT_NE(reader, nullptr) << error;
        std::vector<AlarmEvent> events;
        if (reader) {
            EXPECT_TRUE(reader->Alarms(&events, &error)) << error;
        }
        return events;
    }

    std::string folder_;
    OutputTarget* before_ = nullptr;
    TagTable table_;
    ReadingsModel model_;
    AlarmEvaluator evaluator_;
    // Built from evaluator_, which must stay declared above it: members are initialised in the
    // order of their declaration.
    ReadingFlow flow_{evaluator_};
    std::unique_ptr<HistoryStore> store_;
};

TEST_F(DemoScanTest, RowsShowEachSensorAndLimitsOnTheScheduledTemperatureDoNotFlap) {
    ScanFor(20);
    ASSERT_GE(model_.rowCount(), 8);
    const int outdoor = RowOfRom(kOutdoorRom);
    const int indoor = RowOfRom(kIndoorRom);
    ASSERT_GE(outdoor, 0);
    ASSERT_GE(indoor, 0);
    EXPECT_EQ(Text(indoor, ReadingsModel::ValueColumn), QString::fromUtf8("21.5 °C"));
    EXPECT_EQ(Text(indoor, ReadingsModel::KindColumn), QStringLiteral("temperature"));
    EXPECT_FALSE(Marked(indoor));

    // Low below 9 °C (cleared from 9.5), high above 10 °C: the curve starts at 8 and rises.
    const std::string key = model_.LastReading(outdoor)->sensorKey;
    AlarmRule rule;
    rule.sensorKey = key;
    rule.low = 9;
    rule.high = 10;
    rule.hysteresis = 0.5;
    evaluator_.SetRules({rule}, 0);
    // 30 s into the run the curve stands near 8.2 °C, below the low limit of 9.
    ScanFor(10);
    EXPECT_TRUE(Marked(outdoor));
    EXPECT_TRUE(Text(outdoor, ReadingsModel::StatusColumn).contains(QStringLiteral("ALARM low")))
        << Text(outdoor, ReadingsModel::StatusColumn).toStdString();
    ScanFor(400); // past 9.5 °C (about 245 s) and past 10 °C (about 330 s)
    EXPECT_TRUE(Text(outdoor, ReadingsModel::StatusColumn).contains(QStringLiteral("ALARM high")));

    const std::vector<AlarmEvent> events = StoredAlarms();
    // From about 164 s to 245 s the value lies between 9 and 9.5: no longer under the limit, but
    // not yet cleared. Readings that waver around 9 therefore add no events. At 430 s the curve is
    // near 10.6 and still rising, so the high alarm has not cleared.
    ASSERT_EQ(events.size(), 3u) << "raised low, cleared low, raised high: once each";
    EXPECT_EQ(events[0].condition, AlarmCondition::Low);
    EXPECT_TRUE(events[0].raised);
    EXPECT_EQ(events[1].condition, AlarmCondition::Low);
    EXPECT_FALSE(events[1].raised);
    EXPECT_GE(events[1].value, 9.5);
    EXPECT_EQ(events[2].condition, AlarmCondition::High);
    EXPECT_TRUE(events[2].raised);
    EXPECT_GT(events[2].value, 10);
    for (const AlarmEvent& event : events) {
        EXPECT_EQ(event.sensorKey, key);
    }
}

TEST_F(DemoScanTest, AVanishingSensorFailsRaisesTheNoReadingAlarmAndComesBack) {
    ScanFor(20);
    const int indoor = RowOfRom(kIndoorRom);
    ASSERT_GE(indoor, 0);
    const std::string key = model_.LastReading(indoor)->sensorKey;
    AlarmRule rule;
    rule.sensorKey = key;
    rule.noReadingSeconds = 30;
    evaluator_.SetRules({rule}, 0);

    ASSERT_EQ(SimSetAbsent(kIndoorRom, 1), 1);
    // Twice the 30 s of the rule, so the alarm is due well before the checks.
    ScanFor(60);
    EXPECT_TRUE(Marked(indoor));
    // The row stays in the table with an empty value cell; the last good 21.5 °C must not look
    // current.
    EXPECT_EQ(Text(indoor, ReadingsModel::ValueColumn), QString());
    EXPECT_EQ(model_.LastReading(indoor)->status, ReadingStatus::Failed);
    EXPECT_TRUE(evaluator_.IsRaised(key, AlarmCondition::Stale));

    ASSERT_EQ(SimSetAbsent(kIndoorRom, 0), 1);
    ScanFor(20);
    EXPECT_EQ(model_.LastReading(indoor)->status, ReadingStatus::Ok);
    EXPECT_EQ(Text(indoor, ReadingsModel::ValueColumn), QString::fromUtf8("21.5 °C"));
    EXPECT_FALSE(Marked(indoor));

    const std::vector<AlarmEvent> events = StoredAlarms();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].condition, AlarmCondition::Stale);
    EXPECT_TRUE(events[0].raised);
    // For this condition the value is not the temperature: the sensor's 21.5 would fail the check
    // against 30, the rule's limit in seconds.
    EXPECT_GE(events[0].value, 30);
    EXPECT_FALSE(events[1].raised);
}

TEST_F(DemoScanTest, EscInAPlotOrTheReadingsWindowClosesOrClearsAndIsNoKeyPressForScripts) {
    ReadingsWindow window;
    // The window has a model of its own, which gets rows only once it is added to the flow.
    flow_.Add(&window.Model());
    EscapeKeyFilter escapeKey;
    // Installed on the application, the filter sees key events before the window they are meant
    // for.
    qApp->installEventFilter(&escapeKey);
    OsClearKeys();
    ScanFor(10);
    ASSERT_GT(window.Model().rowCount(), 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Filter()->setText(QStringLiteral("temperature"));

    // A QPointer turns null if the window is deleted on closing, so the checks below accept either
    // a deleted or a hidden plot.
    QPointer<PlotWindow> plot = window.OpenPlot(window.SensorIndex(0));
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
    QTest::keyClick(plot->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(plot.isNull() || !plot->isVisible()) << "Esc closes the plot";
    EXPECT_FALSE(OsKeyPending()) << "a running script would fail on it";

    // With text in the filter, Esc only empties it, and the window stays open.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(window.Filter()->text(), QString()) << "Esc empties the filter";
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(OsKeyPending());

    // Ctrl+W closes a plot as well.
    plot = window.OpenPlot(window.SensorIndex(0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
    QTest::keyClick(plot->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(plot.isNull() || !plot->isVisible());

    // The scan goes on without a failed reading.
    ScanFor(10);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(StoredFailures().empty()) << StoredFailures().front().reason;
    qApp->removeEventFilter(&escapeKey);
    // The model belongs to the local window and the flow outlives it, so it has to be taken out
    // before the window is destroyed.
    flow_.Remove(&window.Model());
}

} // namespace
