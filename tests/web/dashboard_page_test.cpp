// The dashboard page in headless Chromium at a phone's width, fed by the server in this process
// with readings made for it: a failed sensor keeps its status word in sight, values are the
// server's text, tags are headed by their description in the order they were read, and the
// title counts the active alarms as they come and go; and the plot of a healthy sensor beside a
// failing one, from a week of history, at every range and at a phone's and a desktop's width.
#include "history/history_store.h"
#include "tests/support/pass_feed.h"
#include "tests/web/headless_page.h"
#include "tests/web/server_in_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

// Starts from Temperature's reading, so every field not set here keeps what that helper gave it.
// The tag's name goes only into clusterDescription, and an empty one is allowed: the page then
// heads the group with the cluster id, as "Tag C2" below.
Reading Sensor(const std::string& cluster, const std::string& tag, const std::string& key,
               ReadingKind kind, std::vector<ReadingValue> values) {
    Reading reading = Temperature(key, 0, 1000);
    reading.clusterId = cluster;
    reading.clusterRev = 2;
    reading.clusterDescription = tag;
    reading.kind = kind;
    reading.values = std::move(values);
    return reading;
}

// Waits (at most 10 s) until a script expression holds on the page.
bool Eventually(HeadlessPage& page, const std::string& expression) {
    // The check comes before the sleep, so an expression that already holds costs no wait. Check
    // is true only for the answer "true", so a script that fails because an element is not there
    // yet is simply tried again.
    for (int i = 0; i < 100; ++i) {
        if (page.Check(expression)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(DashboardPage, APhoneShowsEveryValueAndStatusWordAndTheTitleCountsAlarms) {
    if (!std::filesystem::exists(kChromium)) {
        GTEST_SKIP() << kChromium << " is missing: install Debian's chromium (scripts/setup.sh)";
    }
    Server s;
    ASSERT_TRUE(s.started);
    // Read in this order: the pump room's tag first, though its keys sort after the boiler's.
    Reading failed =
        Sensor("B0", "Pump room", "B0-5A0000000012AB28-temperature", ReadingKind::Temperature, {});
    failed.status = ReadingStatus::Failed;
    // The double quotes are there on purpose: they have to come through the JSON and the page's
    // markup unharmed. The tooltip check below compares the whole text, so the two must be changed
    // together.
    failed.reason = "no answer from \"5A0000000012AB28\" after three tries, the bus reset twice";
    // One reading per way a value can be written: a number with a unit, no value at all, a
    // fraction with four decimals (9.0625 is 9 + 1/16, exact in binary), and two channels without
    // units.
    for (const Reading& reading :
         {Sensor("B0", "Pump room", "B0-7F00000000001234-velocity-p1", ReadingKind::Velocity,
                 {{"velocity", 581.4, "rpm"}}),
          failed,
          Sensor("A1", "Boiler house", "A1-28000000000000AA-temperature", ReadingKind::Temperature,
                 {{"temperature", 9.0625, "°C"}}),
          Sensor("C2", "", "C2-3A00000000000042-level-m03", ReadingKind::Level,
                 {{"channel0", 1, ""}, {"channel1", 0, ""}})}) {
        Feed(s.server->Sink()).Accept(reading);
    }
    const AlarmEvent high = {.timeMs = 1000,
                             .sensorKey = "A1-28000000000000AA-temperature",
                             .condition = AlarmCondition::High,
                             .raised = true,
                             .limit = 9,
                             .value = 9.0625};
    Feed(s.server->Sink()).AlarmInPass(high);
    // The page is not open yet while all this is fed, so its rows and its first alarm count have
    // to come from what the server kept, not from watching the changes happen.
    Feed(s.server->Sink()).PassEnded(1500);

    HeadlessPage phone(s.folder, 390, 844);
    ASSERT_TRUE(phone.Started()) << phone.Problem();
    // Most checks below look at the page just once, so this waits until the stream is live and all
    // four rows exist. Without it they could run against a half-filled table.
    ASSERT_TRUE(phone.Load("http://127.0.0.1:" + std::to_string(s.Port()) + "/",
                           "document.getElementById('status').textContent.startsWith('live') && "
                           "document.querySelectorAll('tr.sensor').length === 4",
                           60))
        << phone.Problem() << "\n"
        << phone.Html();
    const auto row = [](const std::string& key) {
        return "document.querySelector('tr[data-key=\"" + key + "\"]')";
    };
    // Shown means laid out inside the phone's width, not hidden or pushed off to the side.
    const auto shown = [](const std::string& element) {
        // The element expression is passed in as an argument, so it is evaluated once. At a width
        // of 390 a cell from 300 to 380 passes, and one from 300 to 400 fails.
        return "((e) => { const b = e.getBoundingClientRect(); return b.width > 0 && "
               "b.height > 0 && b.left >= 0 && b.right <= window.innerWidth; })(" +
               element + ")";
    };
    const std::string failedStatus = row(failed.sensorKey) + ".querySelector('td.status .word')";
    EXPECT_TRUE(phone.Check(failedStatus + ".textContent === 'failed'")) << phone.Html();
    EXPECT_TRUE(phone.Check(shown(failedStatus))) << phone.Html();
    // getComputedStyle gives colours back in rgb() form however the style sheet writes them, so
    // the comparison has to use that form.
    EXPECT_TRUE(phone.Check("getComputedStyle(" + failedStatus + ").color === 'rgb(183, 28, 28)'"))
        << "the failed status is not red";
    EXPECT_TRUE(phone.Check(row(failed.sensorKey) + ".querySelector('td.status').title === " +
                            "'no answer from \"5A0000000012AB28\" after three tries, the bus "
                            "reset twice'"))
        << "the whole reason is not in the tooltip";
    struct Value {
        std::string key;
        const char* text;
    };
    // The exact cell texts: a unit follows its number after a space, several channels are joined
    // as name=value with commas, and a reading without values shows a dash.
    const Value values[] = {
        {"B0-7F00000000001234-velocity-p1", "581.4 rpm"},
        {"A1-28000000000000AA-temperature", "9.0625 °C"},
        {"C2-3A00000000000042-level-m03", "channel0=1,channel1=0"},
        {failed.sensorKey, "-"},
    };
    for (const Value& v : values) {
        const std::string cell = row(v.key) + ".querySelector('td.value')";
        EXPECT_TRUE(phone.Check(cell + ".textContent === '" + v.text + "'"))
            << v.key << " does not show " << v.text << ":\n"
            << phone.Html();
        EXPECT_TRUE(phone.Check(shown(cell))) << v.key << "'s value is not in sight";
        EXPECT_TRUE(phone.Check(shown(row(v.key) + ".querySelector('td.status .word')")))
            << v.key << "'s status is not in sight";
    }
    EXPECT_TRUE(phone.Check("document.documentElement.scrollWidth <= window.innerWidth"))
        << "wider than the phone";
    // The headings are compared as one JSON text, which checks their number and order together.
    // The two B0 sensors must share one heading, and C2, which has no description, falls back to
    // its id.
    EXPECT_TRUE(phone.Check("JSON.stringify([...document.querySelectorAll('.group h2')]"
                            ".map((h) => h.textContent)) === "
                            "'[\"Pump room\",\"Boiler house\",\"Tag C2\"]'"))
        << phone.Html();

    EXPECT_TRUE(phone.Check("document.title === '(1 alarm) Tressel sensor monitor'"))
        << phone.Html();
    // Differs from the first alarm in both condition and sensor, so it counts as a second one. It
    // is sent while the page is open, so the title has to follow the live event, hence the wait.
    AlarmEvent stale = high;
    stale.condition = AlarmCondition::Stale;
    stale.sensorKey = failed.sensorKey;
    s.server->Sink().AlarmChanged(stale);
    EXPECT_TRUE(Eventually(phone, "document.title === '(2 alarms) Tressel sensor monitor'"));
    // The loop variable is a copy, so only its raised flag changes and each clear carries the same
    // sensor and condition as its raise. The count goes from 2 to 0, where the parentheses must
    // vanish too.
    for (AlarmEvent cleared : {high, stale}) {
        cleared.raised = false;
        s.server->Sink().AlarmChanged(cleared);
    }
    EXPECT_TRUE(Eventually(phone, "document.title === 'Tressel sensor monitor'"))
        << "the title kept a count with no alarm active";
}

// A week of two sensors read every 5 minutes, and every 10 s in the last 15 minutes: the boiler
// always answers, the flue fails every third pass.
struct PlotServed {
    // The server's clock is pinned to this time, so the plotted ranges end where the readings end,
    // whatever the machine's clock says.
    static constexpr std::int64_t kNow = 1'700'000'000'000;

    PlotServed() {
        WebServerSetup setup;
        setup.settings.enabled = true;
        setup.settings.address = "127.0.0.1";
        setup.historyPath = folder.File("history.sqlite");
        setup.now = [] { return kNow; };
        setup.logWriter = [](const std::string&) {};
        server = std::make_unique<WebServer>(setup);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
        std::unique_ptr<HistoryStore> store = HistoryStore::Open(setup.historyPath, 36500, &error);
        EXPECT_NE(store, nullptr) << error;
        // GoogleTest's ASSERT macros cannot be used in a constructor, so the failure is recorded
        // above and the constructor is left by hand before the null store is used.
        if (store == nullptr) {
            return;
        }
        std::vector<std::int64_t> times;
        // Gives 2013 times, the last 20 minutes before kNow. The bound leaves out kNow - 900'000,
        // where the next loop begins with its 90 times, so no time appears twice and the list
        // stays in ascending order.
        for (std::int64_t t = kNow - 7 * 86'400'000LL; t < kNow - 900'000; t += 300'000) {
            times.push_back(t);
        }
        for (std::int64_t t = kNow - 900'000; t < kNow; t += 10'000) {
            times.push_back(t);
        }
        for (std::size_t pass = 0; pass < times.size(); ++pass) {
            // The remainder is taken first, then divided as a double, so values climb from 20 to
            // 20.9375 in steps of 1/16 and start over: pass 18 gives 2/16, so 20.125.
            const Reading reading = Sensor("A1", "Boiler house", "boiler", ReadingKind::Temperature,
                                           {{"temperature", 20 + pass % 16 / 16.0, "°C"}});
            Reading boiler = reading, flue = reading;
            boiler.timeMs = times[pass];
            flue.sensorKey = "flue";
            // The flue is 400 ms behind the boiler, so the two never share a time and the plot has
            // to join series whose points do not coincide.
            flue.timeMs = times[pass] + 400;
            // Passes 2, 5, 8 and so on fail, which makes 30 failures among the 90 passes of the
            // last 15 minutes. The values copied from the boiler must go, since a failed reading
            // has none.
            if (pass % 3 == 2) {
                flue.status = ReadingStatus::Failed;
                flue.values.clear();
                flue.reason = "no answer";
            }
            // Each reading goes both to the history file, for the ranges asked from it, and to the
            // running server, for its live state. The pass ends at the flue's time, the later of
            // the two.
            for (const Reading& r : {boiler, flue}) {
                Feed(*store).Accept(r);
                Feed(server->Sink()).Accept(r);
            }
            Feed(*store).PassEnded(flue.timeMs);
            Feed(server->Sink()).PassEnded(flue.timeMs);
        }
    }

    // Declared before the server because members are destroyed in reverse order: the server goes
    // first, while the folder with its history file still exists.
    ScratchFolder folder;
    std::unique_ptr<WebServer> server;
};

TEST(DashboardPage, APlotKeepsItsLineWhereAnotherFailsAndItsTimeLabelsWholeAtEveryRange) {
    if (!std::filesystem::exists(kChromium)) {
        GTEST_SKIP() << kChromium << " is missing: install Debian's chromium (scripts/setup.sh)";
    }
    PlotServed s;
    for (const int width : {390, 1200}) {
        // Made inside the loop, so one browser is closed before the next starts with its profile
        // in the same folder.
        HeadlessPage page(s.folder, width, 900);
        ASSERT_TRUE(page.Started()) << page.Problem();
        // The part after # picks the plotted sensors, in the order the checks rely on: points[0]
        // is the boiler and points[1] the flue. The page opens on an hour, hence 3600.
        ASSERT_TRUE(
            page.Load("http://127.0.0.1:" + std::to_string(s.server->Port()) + "/#plot=boiler,flue",
                      "document.getElementById('plot').dataset.range === '3600'", 60))
            << page.Problem() << "\n"
            << page.Html();
        const std::string labels = "[...document.querySelectorAll('#plot .dygraph-axis-label-x')]";
        // Time labels: more than one, each different, none cut off.
        const auto expectWholeLabels = [&](const std::string& at) {
            // Needed before the other two checks, which an empty list would pass: a set of no
            // texts has size 0, equal to the length, and every() is true for no elements.
            EXPECT_TRUE(page.Check(labels + ".length >= 2")) << at << page.Html();
            EXPECT_TRUE(page.Check("new Set(" + labels +
                                   ".map((e) => e.textContent)).size === " + labels + ".length"))
                << at << "labels repeat";
            EXPECT_TRUE(page.Check(labels + ".every((e) => e.scrollWidth <= e.clientWidth)"))
                << at << "labels cut off";
        };
        for (const char* range : {"900", "3600", "21600", "86400", "604800"}) {
            const std::string at = std::to_string(width) + " px, " + range + " s: ";
            ASSERT_TRUE(page.Check(std::string("(() => { const r = document.getElementById("
                                               "'range'); r.value = '") +
                                   range +
                                   "'; r.dispatchEvent(new Event('change')); "
                                   "return true; })()"));
            // The change event only starts the switch. Without waiting for the plot to carry the
            // new range, the checks below could still look at the previous one.
            ASSERT_TRUE(Eventually(page, std::string("document.getElementById('plot')"
                                                     ".dataset.range === '") +
                                             range + "'"))
                << at << page.Html();
            // The boiler's line runs on through the flue's failures; the flue's own breaks.
            EXPECT_TRUE(page.Check("plot.layout_.points[0].length > 0 && "
                                   "plot.layout_.points[0].every((p) => !Number.isNaN(p.yval))"))
                << at << "the boiler's line has gaps";
            // Only the shortest range is drawn from every reading. Longer ones come in buckets,
            // where a failed pass can fall together with good ones and leave no gap.
            if (std::string(range) == "900") {
                EXPECT_TRUE(page.Check("plot.layout_.points[1].some((p) => Number.isNaN(p.yval))"))
                    << at << "the flue's failures are not gaps";
            }
            expectWholeLabels(at);
            EXPECT_TRUE(page.Check("((e) => e.textContent.includes('boiler') && "
                                   "e.scrollWidth <= e.clientWidth)"
                                   "(document.getElementById('plot-legend'))"))
                << at << "the legend is cut";
        }
        // Zoomed in to a minute, where the labels need their seconds.
        ASSERT_TRUE(page.Check("(() => { plot.updateOptions({dateWindow: [" +
                               std::to_string(PlotServed::kNow - 60'000) + ", " +
                               std::to_string(PlotServed::kNow) + "]}); return true; })()"));
        // Labels written only to the minute would repeat within this window, which the check for
        // different texts catches.
        expectWholeLabels(std::to_string(width) + " px, zoomed to a minute: ");
        EXPECT_TRUE(page.Check("document.documentElement.scrollWidth <= window.innerWidth"))
            << width << " px: wider than the window";
    }
}

} // namespace
