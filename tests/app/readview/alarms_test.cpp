// Alarms: limits with hysteresis on a value that crosses and dithers, the no-reading alarm, the
// rules' file (round trip, errors with their place, a broken file never overwritten).
#include "readings/alarm_evaluator.h"
#include "readings/alarms_file.h"
#include "readings/reading_flow.h"
#include "tests/support/pass_feed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Leaves the status at its default, which the evaluator takes as a good reading; FailedReading
// sets it explicitly.
Reading Temperature(const std::string& key, std::int64_t timeMs, double celsius) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.sensorKey = key;
    reading.values.push_back({"temperature", celsius, "°C"});
    return reading;
}

// Carries no values at all, so there is nothing to compare with a limit.
Reading FailedReading(const std::string& key, std::int64_t timeMs) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.sensorKey = key;
    reading.status = ReadingStatus::Failed;
    reading.reason = "no answer";
    return reading;
}

// The no-reading time stays unset, so a rule made here can raise low and high alarms but no stale
// one.
AlarmRule Limits(const std::string& key, double low, double high, double hysteresis) {
    AlarmRule rule;
    rule.sensorKey = key;
    rule.low = low;
    rule.high = high;
    rule.hysteresis = hysteresis;
    return rule;
}

// "+high@3" and the like: what was raised (+) or cleared (-), at which step.
std::string Describe(const AlarmEvent& event, int step) {
    // Indexed by the enum's number, so the order must match AlarmCondition. Reordering the enum
    // would mislabel events, and a new condition needs an entry here or the index runs past the
    // end.
    const char* names[] = {"low", "high", "stale"};
    return std::string(event.raised ? "+" : "-") + names[static_cast<int>(event.condition)] + "@" +
           std::to_string(step);
}

} // namespace

// Take "back inside by the band clears": 21 is above 20 and raises at step 1, 19.2 is still above
// 19 and changes nothing, 19 clears at step 3, and 20.5 raises anew at step 4. A value equal to
// the limit does not raise: the first case ends on 20 and stays quiet.
TEST(AlarmLimits, HysteresisKeepsADitheringValueFromFlapping) {
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<std::string> events;
    };
    // Limits 10 and 20, band 1: high clears at 19 or below, low clears at 11 or above.
    const Case cases[] = {
        {"inside stays quiet", {15, 19.9, 10.1, 20}, {}},
        {"crossing high raises once, dithering keeps it",
         {15, 20.5, 19.8, 20.2, 19.5, 20.1},
         {"+high@1"}},
        {"back inside by the band clears",
         {15, 21, 19.2, 19, 20.5},
         {"+high@1", "-high@3", "+high@4"}},
        {"low side mirrors", {15, 9.5, 10.4, 9.9, 11, 10.5}, {"+low@1", "-low@4"}},
        {"a jump from below low to above high",
         {9, 25, 15},
         {"+low@0", "-low@1", "+high@1", "-high@2"}},
    };
    for (const Case& test : cases) {
        // A new evaluator for each case, since an alarm left raised by one case would swallow the
        // first raise of the next.
        AlarmEvaluator evaluator({Limits("k", 10, 20, 1)});
        std::vector<std::string> seen;
        for (std::size_t step = 0; step < test.values.size(); ++step) {
            // One reading can give two events: the jump from 9 to 25 clears low and then raises
            // high, both at step 1, and the clear must come first.
            for (const AlarmEvent& event :
                 evaluator.Accept(Temperature("k", 1000 * step, test.values[step]))) {
                seen.push_back(Describe(event, static_cast<int>(step)));
                EXPECT_EQ(event.value, test.values[step]) << test.name;
                // The event names the rule's limit, not the edge of the band: a high alarm that
                // clears at 19 still reports 20.
                EXPECT_EQ(event.limit, event.condition == AlarmCondition::Low ? 10 : 20)
                    << test.name;
            }
        }
        // Compares the whole list, so a surplus event fails the case just as a missing one does.
        EXPECT_EQ(seen, test.events) << test.name;
    }
}

TEST(AlarmLimits, FailedReadingsAndOtherSensorsLeaveAnAlarmAsItIs) {
    AlarmEvaluator evaluator({Limits("k", 10, 20, 1)});
    ASSERT_EQ(evaluator.Accept(Temperature("k", 0, 25)).size(), 1u);
    // A failed reading says nothing about the temperature, so it must not clear the alarm.
    EXPECT_TRUE(evaluator.Accept(FailedReading("k", 1000)).empty());
    // 5 would be below k's low limit of 10 and would also end its high alarm, so this fails if
    // rules are not matched by sensor key.
    EXPECT_TRUE(evaluator.Accept(Temperature("other", 1000, 5)).empty());
    EXPECT_TRUE(evaluator.IsRaised("k", AlarmCondition::High));
    // Rules without the high limit clear it, with an event that says so.
    const auto events = evaluator.SetRules({}, 2000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].raised);
    EXPECT_FALSE(evaluator.IsRaised("k", AlarmCondition::High));
}

TEST(AlarmNoReading, RaisedAfterTheTimeoutAndClearedByTheNextGoodReading) {
    AlarmRule rule;
    rule.sensorKey = "k";
    rule.noReadingSeconds = 30;
    AlarmEvaluator evaluator({rule});
    std::vector<AlarmEvent> events;
    // A pass every 10 s; the sensor answers at 0 s, then vanishes until 70 s.
    for (std::int64_t second = 0; second <= 80; second += 10) {
        const std::int64_t ms = second * 1000;
        const Reading reading =
            second == 0 || second >= 70 ? Temperature("k", ms, 5) : FailedReading("k", ms);
        for (const AlarmEvent& event : evaluator.Accept(reading)) {
            events.push_back(event);
        }
        // Silence has to be checked at the pass end too, because a sensor that is gone may deliver
        // no reading to check it on. Events from both calls are collected.
        for (const AlarmEvent& event : evaluator.PassEnded(ms)) {
            events.push_back(event);
        }
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].raised);
    EXPECT_EQ(events[0].condition, AlarmCondition::Stale);
    EXPECT_EQ(events[0].timeMs, 30000);
    EXPECT_EQ(events[0].limit, 30);
    // For a stale alarm the limit and the value are seconds, not degrees: 30 s of silence at the
    // raise, 70 s at the clear.
    EXPECT_EQ(events[0].value, 30);
    EXPECT_FALSE(events[1].raised);
    EXPECT_EQ(events[1].timeMs, 70000);
    EXPECT_EQ(events[1].value, 70);
}

TEST(AlarmNoReading, ASensorNeverSeenCountsFromTheFirstPass) {
    AlarmRule rule;
    rule.sensorKey = "never";
    rule.noReadingSeconds = 5;
    AlarmEvaluator evaluator({rule});
    // With no reading to count from, the first pass end starts the clock. At 104000 ms only 4 s
    // have gone by; at 105000 ms the 5 s are reached. Counting from time zero would raise the
    // alarm right here.
    EXPECT_TRUE(evaluator.PassEnded(100000).empty());
    EXPECT_TRUE(evaluator.PassEnded(104000).empty());
    const auto events = evaluator.PassEnded(105000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, 5);
    EXPECT_TRUE(evaluator.PassEnded(200000).empty()); // raised once, not every pass
}

namespace {
// Writes what it gets into `log`, each entry after `name` (none: the entry alone).
class RecordingSink : public ReadingSink {
  public:
    // Points into the object itself, so a copy would go on writing to the original's log. Hand
    // this sink around by pointer or reference.
    RecordingSink() : log_(&log) {}
    // The caller owns the shared log, which must outlive the sink. The name gets a space at its
    // end, so entries read "store pass".
    RecordingSink(std::vector<std::string>* shared, std::string name)
        : log_(shared), name_(std::move(name) + " ") {}
    // Events inside a pass go through AlarmChanged like those sent on their own, so both look the
    // same in the log. "pass" is added last and marks where the pass ended.
    void PassEnded(const ReadingPass& pass) override {
        VisitPass(
            pass, [this](const Reading& reading) { Add("reading " + reading.sensorKey); },
            [this](const AlarmEvent& event) { AlarmChanged(event); });
        Add("pass");
    }
    void AlarmChanged(const AlarmEvent& event) override {
        Add(std::string(event.raised ? "raised " : "cleared ") + event.sensorKey);
    }
    std::vector<std::string> log;

  private:
    void Add(const std::string& entry) { log_->push_back(name_ + entry); }
    std::vector<std::string>* log_;
    std::string name_;
};
} // namespace

// Reading 11 is over a's limit of 10, so its raise follows it within the first pass. Sensor "b"
// sends nothing: its clock starts at the first pass end, and at 2000 ms its 1 s is exceeded, so
// the raise falls into the second pass, ahead of that pass's end.
TEST(ReadingFlow, EventsTravelTheStreamAfterTheirReadingAndBeforeThePassEnd) {
    AlarmRule stale;
    stale.sensorKey = "b";
    stale.noReadingSeconds = 1;
    AlarmEvaluator evaluator({Limits("a", 0, 10, 0), stale});
    RecordingSink recorder;
    ReadingFlow flow(evaluator);
    flow.Add(&recorder);
    Feed(flow).Accept(Temperature("a", 0, 11));
    Feed(flow).PassEnded(0);
    Feed(flow).PassEnded(2000);
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"reading a", "raised a", "pass", "raised b", "pass"}));
}

TEST(ReadingFlow, TheStoreHasTheWholePassBeforeAnyConsumerSeesIt) {
    AlarmEvaluator evaluator({Limits("a", 0, 10, 0)});
    std::vector<std::string> log;
    RecordingSink store(&log, "store"), lines(&log, "lines"), window(&log, "window");
    ReadingFlow flow(evaluator);
    flow.Add(&lines);
    // Set between the two other sinks on purpose: the store must come first because of its role,
    // not because it was registered first.
    flow.SetStore(&store);
    flow.Add(&window);
    Feed(flow).Accept(Temperature("a", 0, 11));
    Feed(flow).Accept(Temperature("b", 0, 5));
    EXPECT_TRUE(log.empty()) << "nothing goes out before the pass ends";
    Feed(flow).PassEnded(0);
    // The whole pass to the store; then the same pass to every other consumer in the order
    // added.
    std::vector<std::string> expected;
    // The sink is the outer loop, as each consumer gets the complete pass before the next one gets
    // any of it. Reading b is 5, inside 0 to 10, so it adds no event.
    for (const char* sink : {"store ", "lines ", "window "}) {
        for (const char* entry : {"reading a", "raised a", "reading b", "pass"}) {
            expected.push_back(sink + std::string(entry));
        }
    }
    EXPECT_EQ(log, expected);

    // A change of the rules belongs to no pass: its events go out at once, the store first.
    log.clear();
    // Dropping the rules clears a's alarm. The expected log has no "pass" entry, so these events
    // must arrive through AlarmChanged and not as an extra pass, which consumers would count.
    flow.ApplyAlarmRules({}, 100);
    EXPECT_EQ(log,
              (std::vector<std::string>{"store cleared a", "lines cleared a", "window cleared a"}));
}

namespace {

class AlarmsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests apart that run at the same time. A leftover
        // folder of the same name is removed first, so that old files cannot decide a result.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tressel-alarms-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    static std::string ReadText(const std::string& path) {
        // Binary on both sides, so the comparison with the written text is byte for byte.
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void WriteText(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next load.
        std::ofstream(path, std::ios::binary) << text;
    }

  private:
    std::filesystem::path folder_;
};

} // namespace

TEST_F(AlarmsFileTest, SavedRulesLoadBackAndAHandEditedFileLoads) {
    AlarmRule stale;
    stale.sensorKey = "0A1B-2-D6000000004711A2";
    stale.noReadingSeconds = 90;
    // Quotes inside a key need escaping in TOML, and the second rule sets no limits, so the round
    // trip covers both escaping and absent fields.
    const std::vector<AlarmRule> rules = {Limits("outdoor \"north\"", -5.5, 30, 0.5), stale};
    // Neither subfolder exists yet, so saving has to create them. An empty result means success.
    const std::string path = PathOf("nested/tressel/alarms.toml");
    ASSERT_EQ(SaveAlarmsFile(path, rules), "");
    const AlarmsFileResult loaded = LoadAlarmsFile(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.rules.size(), 2u);
    EXPECT_EQ(loaded.rules[0].sensorKey, "outdoor \"north\"");
    EXPECT_EQ(loaded.rules[0].low, -5.5);
    EXPECT_EQ(loaded.rules[0].high, 30);
    EXPECT_EQ(loaded.rules[0].hysteresis, 0.5);
    // A field left out must load as unset, not as 0: a low limit of 0 would raise an alarm at
    // every frost.
    EXPECT_FALSE(loaded.rules[0].noReadingSeconds);
    EXPECT_EQ(loaded.rules[1].noReadingSeconds, 90);
    EXPECT_FALSE(loaded.rules[1].low);

    WriteText(path, "# by hand\n[[alarm]]\nsensor = \"x\"\nhigh = 40 # integer is fine\n");
    const AlarmsFileResult edited = LoadAlarmsFile(path);
    ASSERT_TRUE(edited.ok) << edited.error;
    EXPECT_EQ(edited.rules[0].high, 40);

    // A file that does not exist counts as an empty set of rules, unlike one that cannot be
    // parsed.
    const AlarmsFileResult missing = LoadAlarmsFile(PathOf("none.toml"));
    EXPECT_TRUE(missing.ok);
    EXPECT_TRUE(missing.rules.empty());
}

TEST_F(AlarmsFileTest, ABrokenFileIsReportedWithItsPlaceAndNeverOverwritten) {
    struct Case {
        const char* text;
        const char* where;   // expected "LINE:COLUMN"
        const char* problem; // a part of the message
    };
    // A wrong value is reported where the value starts: in high = "hot" that is column 8. An
    // unknown key is reported at the key, so two spaces of indent give column 3. Faults of a whole
    // rule, such as low 5 above high 1, point at its [[alarm]] header, and a duplicate at the
    // second header. The first case leaves column and wording open; its empty text matches any
    // message.
    const Case cases[] = {
        {"[[alarm]]\nsensor = \"a\"\nhigh = \n", ":3:", ""},
        {"[[alarm]]\nsensor = \"a\"\nhigh = \"hot\"\n", ":3:8:", "'high' must be a number"},
        {"[[alarm]]\nsensor = \"a\"\nlow = 5\nhigh = 1\n", ":1:1:", "low limit must be below"},
        {"[[alarm]]\nsensor = \"a\"\n  colour = 1\n", ":3:3:", "unknown key 'colour'"},
        {"[[alarm]]\nhigh = 1\n", ":1:1:", "needs 'sensor'"},
        {"[[alarm]]\nsensor = \"a\"\n[[alarm]]\nsensor = \"a\"\n", ":3:1:", "a second alarm"},
        // Keys and sensor keys may hold line ends: quoted as written, on one line.
        {"[[alarm]]\nsensor = \"a\\nb\"\n[[alarm]]\nsensor = \"a\\nb\"\n",
         ":3:1:", "a second alarm for sensor 'a\\nb'"},
        {"[[alarm]]\nsensor = \"a\"\n\"x\\ny\" = 1\n", ":3:1:", "unknown key 'x\\ny' in an alarm"},
        {"[[alarm]]\nsensor = \"a\"\nhysteresis = -1\n", ":1:1:", "hysteresis"},
        {"[[alarm]]\nsensor = \"a\"\nno-reading-seconds = 0\n", ":1:1:", "no-reading"},
        {"alarms = 1\n", ":1:1:", "unknown key 'alarms'"},
        // A typo is named with the known name nearest to it, else the known ones are listed.
        {"[[alarms]]\nsensor = \"a\"\n", ":1:3:", "unknown key 'alarms' (did you mean [[alarm]]?)"},
        {"[[alarm]]\nsensor = \"a\"\nno_reading_seconds = 5\n", ":3:1:",
         "unknown key 'no_reading_seconds' in an alarm (did you mean 'no-reading-seconds'?)"},
        {"[[alarm]]\nsensor = \"a\"\ncolour = 1\n",
         ":3:1:", "(its keys: sensor, low, high, hysteresis, no-reading-seconds)"},
        {"[limits]\n", ":1:2:", "unknown key 'limits' (only [[alarm]] tables belong here)"},
    };
    const std::string path = PathOf("alarms.toml");
    for (const Case& test : cases) {
        WriteText(path, test.text);
        const AlarmsFileResult result = LoadAlarmsFile(path);
        EXPECT_FALSE(result.ok) << test.text;
        // The error must begin with path, line and column, so the position 0 is part of the check.
        EXPECT_EQ(result.error.rfind(path + test.where, 0), 0u) << result.error;
        EXPECT_NE(result.error.find(test.problem), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;

        // The rule being saved is valid, so the refusal can come only from the file already there:
        // saving has to check it first and report the same place.
        const std::string refusal = SaveAlarmsFile(path, {Limits("b", 0, 1, 0)});
        EXPECT_EQ(refusal.rfind(path + test.where, 0), 0u) << refusal;
        EXPECT_EQ(ReadText(path), test.text) << "the broken file was overwritten";
    }
}

TEST(AlarmsPath, FollowsXdgConfigHome) {
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultAlarmsPath(), "/cfg/tressel/alarms.toml");
    // An empty variable counts as unset, so the path falls back to .config in the home folder.
    setenv("XDG_CONFIG_HOME", "", 1);
    // Gives HOME a value where it has none; the next line builds a string from it, which must not
    // be null.
    setenv("HOME", getenv("HOME") != nullptr ? getenv("HOME") : "/h", 1);
    EXPECT_EQ(DefaultAlarmsPath(), std::string(getenv("HOME")) + "/.config/tressel/alarms.toml");
    // Empty and unset are different states, so a variable that was not there before is removed
    // rather than set to "".
    if (before != nullptr) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// A stop clears what is raised, with the rule's limit and the last value (for the no-reading
// alarm the seconds without a good reading), and leaves nothing raised; a quiet sensor gives no
// event.
TEST(AlarmEvaluator, AStopClearsEveryRaisedAlarmWithItsLimitAndLastValue) {
    AlarmRule stale;
    stale.sensorKey = "silent";
    stale.noReadingSeconds = 1;
    // "hot" gets a limit alarm, "silent" a no-reading alarm, and "fine" stays inside its limits,
    // so the stop must leave it out.
    AlarmEvaluator evaluator({Limits("hot", 10, 20, 1), Limits("fine", 10, 20, 1), stale});
    evaluator.Accept(Temperature("hot", 0, 25));
    evaluator.Accept(Temperature("hot", 1000, 24)); // still raised: the last value is kept
    evaluator.Accept(Temperature("fine", 1000, 15));
    // Starts the clock for "silent". The next pass end is 1.5 s later, past its limit of 1 s, and
    // raises the alarm.
    evaluator.PassEnded(1000);
    evaluator.PassEnded(2500);
    ASSERT_TRUE(evaluator.IsRaised("silent", AlarmCondition::Stale));

    const std::vector<AlarmEvent> events = evaluator.MonitorStopped(4000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sensorKey, "hot");
    EXPECT_EQ(events[0].condition, AlarmCondition::High);
    EXPECT_EQ(events[0].limit, 20);
    // 24 from the second reading, not the 25 that raised the alarm: the evaluator must update the
    // value while the alarm lasts.
    EXPECT_EQ(events[0].value, 24);
    EXPECT_EQ(events[1].sensorKey, "silent");
    EXPECT_EQ(events[1].limit, 1);
    // From 1000 to the stop at 4000, so the seconds are worked out at the stop and not taken over
    // from the raise at 2500.
    EXPECT_EQ(events[1].value, 3); // quiet since the first pass end
    for (const AlarmEvent& event : events) {
        EXPECT_FALSE(event.raised);
        EXPECT_EQ(event.timeMs, 4000);
        EXPECT_EQ(event.reason, "monitor stopped");
        EXPECT_FALSE(evaluator.IsRaised(event.sensorKey, event.condition));
    }
    EXPECT_TRUE(evaluator.MonitorStopped(5000).empty()) << "nothing is cleared twice";
}
