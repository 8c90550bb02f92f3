// The dashboard page in headless Chromium (Debian's chromium), loaded from the running program:
// once its live data is in, the DOM shows every demo sensor with a value the sensor read, and
// the plot has drawn (a canvas) where the page shows it, from buckets for a long range and from
// every reading for a short one.
#include "tests/web/headless_page.h"
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

namespace {

// The text of each table cell of class `name` in the row of each sensor, by key.
std::map<std::string, std::string> CellsByKey(const std::string& dom, const std::string& name) {
    std::map<std::string, std::string> cells;
    static const std::regex row("<tr[^>]*data-key=\"([^\"]+)\"[^>]*>(.*?)</tr>");
    const std::regex cell("<td class=\"" + name + "\"[^>]*>([^<]*)</td>");
    for (std::sregex_iterator it(dom.begin(), dom.end(), row), end; it != end; ++it) {
        std::smatch match;
        const std::string inner = (*it)[2].str();
        if (std::regex_search(inner, match, cell)) {
            cells[(*it)[1].str()] = match[1].str();
        }
    }
    return cells;
}

// A script expression: whether the page has asked /api/readings for buckets (or for every
// reading).
std::string AskedForReadings(bool buckets) {
    return std::string("performance.getEntriesByType('resource').some((e) => "
                       "e.name.includes('/api/readings?') && ") +
           (buckets ? "" : "!") + "e.name.includes('&step='))";
}

TEST(Dashboard, ShowsEveryDemoSensorWithItsValueAndAPlot) {
    if (!std::filesystem::exists(kChromium)) {
        GTEST_SKIP() << kChromium << " is missing: install Debian's chromium (scripts/setup.sh)";
    }
    RunningMonitor monitor;
    ASSERT_TRUE(monitor.WaitUntilRunning());
    const std::string sensors = Get(monitor.Port(), "/api/sensors").body;
    std::set<std::string> keys;
    static const std::regex key("\"last\":\\{[^{}]*?\"sensor\":\"([^\"]+)\"");
    for (std::sregex_iterator it(sensors.begin(), sensors.end(), key), end; it != end; ++it) {
        keys.insert((*it)[1].str());
    }
    ASSERT_GE(keys.size(), 3u) << sensors;

    std::string dom;
    {
        HeadlessPage page(monitor.Folder(), 1200, 900);
        ASSERT_TRUE(page.Started()) << page.Problem();
        // Live: the event stream is open, every sensor has its row, and the plot has drawn.
        const std::string ready =
            "document.getElementById('status').textContent.startsWith('live') && "
            "document.querySelectorAll('tr.sensor').length >= " +
            std::to_string(keys.size()) + " && document.querySelector('#plot canvas') !== null";
        ASSERT_TRUE(
            page.Load("http://127.0.0.1:" + std::to_string(monitor.Port()) + "/", ready, 60))
            << page.Problem() << "\n"
            << page.Html();
        dom = page.Html();
        // An hour has more seconds than the plot has pixels: it came in buckets. Fifteen minutes
        // come as every reading; the plot draws either with no error from the history.
        EXPECT_TRUE(page.Check(AskedForReadings(true))) << "an hour was not asked in buckets";
        EXPECT_FALSE(page.Check(AskedForReadings(false)));
        ASSERT_TRUE(page.Check("(() => { const r = document.getElementById('range'); "
                               "r.value = '900'; r.dispatchEvent(new Event('change')); "
                               "return true; })()"));
        bool asked = false;
        for (int i = 0; i < 100 && !asked; ++i) {
            asked = page.Check(AskedForReadings(false));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(asked) << "15 minutes were not asked as every reading";
        EXPECT_TRUE(page.Check("document.querySelector('#plot canvas') !== null && "
                               "!document.getElementById('plot-note').textContent"
                               ".startsWith('History')"))
            << page.Html();
    }
    {
        // A phone's width: everything fits, nothing needs scrolling sideways.
        HeadlessPage phone(monitor.Folder(), 390, 844);
        ASSERT_TRUE(phone.Started()) << phone.Problem();
        ASSERT_TRUE(phone.Load("http://127.0.0.1:" + std::to_string(monitor.Port()) + "/",
                               "document.querySelector('#plot canvas') !== null && "
                               "document.querySelectorAll('tr.sensor').length >= " +
                                   std::to_string(keys.size()),
                               60))
            << phone.Problem();
        EXPECT_TRUE(phone.Check("document.documentElement.scrollWidth <= window.innerWidth"))
            << "wider than the phone";
    }
    monitor.Stop();

    const std::map<std::string, std::string> values = CellsByKey(dom, "value");
    for (const std::string& k : keys) {
        ASSERT_EQ(values.count(k), 1u) << k << " is not in the page:\n" << dom;
        const std::string& shown = values.at(k);
        EXPECT_FALSE(shown.empty()) << k;
        // What the page shows is what the sensor read: a value of it in the history, written the
        // same (failed readings show a dash).
        if (shown == "-") {
            continue;
        }
        std::set<std::string> read;
        for (const std::string& line :
             ExportLines(monitor.Folder(), monitor.HistoryPath(), {"--sensor", k})) {
            // The numbers of the reading's `values` object, one per value name.
            static const std::regex valuesObject("\"values\":\\{([^}]*)\\}");
            static const std::regex number(":(-?[0-9.eE+-]+)");
            std::smatch object;
            if (!std::regex_search(line, object, valuesObject)) {
                continue;
            }
            const std::string members = object[1].str();
            for (std::sregex_iterator it(members.begin(), members.end(), number), end; it != end;
                 ++it) {
                read.insert((*it)[1].str());
            }
        }
        // Every number shown (one, or one per channel after its "channelN=") is one the sensor
        // read, in the same digits.
        static const std::regex shownNumber("(^|[ =])(-?[0-9]+(\\.[0-9]+)?)");
        int numbers = 0;
        for (std::sregex_iterator it(shown.begin(), shown.end(), shownNumber), end; it != end;
             ++it, ++numbers) {
            EXPECT_EQ(read.count((*it)[2].str()), 1u)
                << k << " shows " << shown << ", a value it never read";
        }
        EXPECT_GT(numbers, 0) << k << ": " << shown;
    }
    EXPECT_NE(dom.find("<canvas"), std::string::npos) << "no plot drawn:\n" << dom;
    EXPECT_NE(dom.find("id=\"plot-section\" class=\"plot-section\">"), std::string::npos)
        << "the plot is hidden";
}

} // namespace
