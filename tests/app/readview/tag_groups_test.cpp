// The readings window's tag headings: one per tag in the order the tags were first read, each
// tag's sensors under it, the heading's name and tooltip, and what a heading is not (selected,
// copied, plotted) while sorting, filtering and passes go on.
#include "app/readview/plot_window.h"
#include "app/readview/readings_window.h"
#include "app/readview/tag_groups_model.h"
#include "app/windows/app_settings.h"
#include "tests/support/pass_feed.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>

namespace {

// Pass n is stamped kStartMs + n * 5000, so pass 2 lies 10 000 ms after this moment; the age
// checked in the last test is a difference between two such times.
constexpr std::int64_t kStartMs = 1'709'280'000'000;

// Makes a reading with a single temperature value. `tag` becomes the description and may be empty.
// The time is not set here, because Pass gives one time to the whole pass.
Reading Sensor(const std::string& key, const std::string& cluster, const std::string& tag,
               double celsius) {
    Reading reading;
    reading.clusterId = cluster;
    // The revision differs by tag, 3 for 0B and 1 for the others, so a tooltip that took it from
    // the wrong tag would show.
    reading.clusterRev = cluster == "0B" ? 3 : 1;
    reading.clusterDescription = tag;
    reading.sensorKey = key;
    reading.description = "Sensor " + key;
    reading.values.push_back({"temperature", celsius, "°C"});
    return reading;
}

// Takes the readings by value because it stamps them in place. They share one time, and that same
// time ends the pass after the last of them is accepted. A sensor left out of `readings` is just
// not read in that pass; the tests expect its row to stay.
void Pass(ReadingSink& sink, int pass, std::vector<Reading> readings) {
    const std::int64_t timeMs = kStartMs + pass * 5000LL;
    for (Reading& reading : readings) {
        reading.timeMs = timeMs;
        Feed(sink).Accept(reading);
    }
    Feed(sink).PassEnded(timeMs);
}

// The view as text: "heading: sensor, sensor" per tag, in view order.
std::vector<std::string> Outline(const ReadingsWindow& window) {
    // Reads the proxy and not the model behind it, so the outline shows what sorting and filtering
    // have done. A heading without visible sensors would come out as its name and a bare colon.
    const QAbstractItemModel& view = *window.Proxy();
    std::vector<std::string> outline;
    for (int group = 0; group < view.rowCount(); ++group) {
        const QModelIndex heading = view.index(group, ReadingsModel::SensorColumn);
        std::string line = heading.data().toString().toStdString() + ":";
        // Children in a Qt tree model hang under column 0 by convention, so the parent index is
        // moved there; asked with another column, a model may report no rows.
        for (int row = 0; row < view.rowCount(heading.siblingAtColumn(0)); ++row) {
            line += " " + view.index(row, 0, heading.siblingAtColumn(0))
                              .data(ReadingsModel::SensorKeyRole)
                              .toString()
                              .toStdString();
        }
        outline.push_back(line);
    }
    return outline;
}

// Two tags read in turn, the second without a description, and a sensor of the first that
// appears only in the second pass, after the second tag.
void TwoTags(ReadingsWindow& window) {
    // The order of first reading ends up as b1, a1, a2, b2, but grouped by tag it is b1, b2, a1,
    // a2, so a check can tell the two orders apart. The last values are b1 61, b2 40, a1 21 and a2
    // 17.
    Pass(window.Model(), 0,
         {Sensor("b1", "0B", "Boiler room", 60), Sensor("a1", "0A", "", 20),
          Sensor("a2", "0A", "", 18)});
    Pass(window.Model(), 1,
         {Sensor("b1", "0B", "Boiler room", 61), Sensor("a1", "0A", "", 21),
          Sensor("a2", "0A", "", 17), Sensor("b2", "0B", "Boiler room", 40)});
}

} // namespace

TEST(TagGroups, TagsInWalkOrderWithTheirSensorsUnderThem) {
    ReadingsWindow window;
    TwoTags(window);
    EXPECT_EQ(Outline(window), (std::vector<std::string>{"Boiler room: b1 b2", "Tag 0A: a1 a2"}));
    const QAbstractItemModel& view = *window.Proxy();
    // The cluster number and revision in the tooltip, with or without a description.
    EXPECT_EQ(view.index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Boiler room (tag 0B rev 3)"));
    EXPECT_EQ(view.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("tag 0A rev 1"));
    // Named once, in the Sensor column.
    EXPECT_EQ(view.index(0, ReadingsModel::ValueColumn).data().toString(), QString());
    // A heading is no sensor: no key, no value to sort by, not selectable.
    EXPECT_FALSE(view.index(0, 0).data(ReadingsModel::SensorKeyRole).isValid());
    EXPECT_FALSE(view.index(0, ReadingsModel::ValueColumn).data(ReadingsModel::SortRole).isValid());
    EXPECT_FALSE(view.flags(view.index(0, 0)).testFlag(Qt::ItemIsSelectable));
    // With the first heading as parent this index is sensor b1, which shows that the missing flag
    // above belongs to headings and not to the whole view.
    EXPECT_TRUE(view.flags(view.index(0, 0, view.index(0, 0))).testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(window.ReadingAt(view.index(0, 0)), nullptr);
    ASSERT_NE(window.ReadingAt(window.SensorIndex(2)), nullptr);
    // SensorIndex counts sensors across the headings without counting the headings: b1 is 0, b2 is
    // 1, a1 is 2, a2 is 3. By order of first reading, 2 would be a2 instead.
    EXPECT_EQ(window.ReadingAt(window.SensorIndex(2))->sensorKey, "a1");
    // The repeated tag column is hidden: the headings say it.
    EXPECT_TRUE(window.View()->isColumnHidden(ReadingsModel::TagColumn));
}

TEST(TagGroups, HeadingNames) {
    // With neither number nor description the heading is "Tag" without a trailing space, while the
    // tooltip keeps both spaces around the empty number. The revision is 1 throughout, since no
    // case uses cluster 0B.
    const struct {
        const char* what;
        std::string cluster;
        std::string description;
        const char* text;
        const char* tip;
    } cases[] = {
        {"described", "44454D4F01", "Demo plant room", "Demo plant room",
         "Demo plant room (tag 44454D4F01 rev 1)"},
        {"no description", "0A1B", "", "Tag 0A1B", "tag 0A1B rev 1"},
        {"neither", "", "", "Tag", "tag  rev 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = Sensor("k", c.cluster, c.description, 1);
        EXPECT_EQ(TagHeadingText(reading), QString::fromUtf8(c.text));
        EXPECT_EQ(TagHeadingTip(reading), QString::fromUtf8(c.tip));
    }
}

TEST(TagGroups, SortingAndFilteringKeepSensorsUnderTheirHeading) {
    ReadingsWindow window;
    TwoTags(window);
    window.View()->sortByColumn(ReadingsModel::ValueColumn, Qt::AscendingOrder);
    // Each tag is sorted within itself: 40 before 61, and 17 before 21. Sorted as one list, the
    // sensors of Tag 0A would come before those of the boiler room.
    EXPECT_EQ(Outline(window), (std::vector<std::string>{"Boiler room: b2 b1", "Tag 0A: a2 a1"}));
    window.View()->sortByColumn(ReadingsModel::ValueColumn, Qt::DescendingOrder);
    EXPECT_EQ(Outline(window), (std::vector<std::string>{"Boiler room: b1 b2", "Tag 0A: a1 a2"}))
        << "the headings stay in walk order";
    // A new sensor goes under its heading in the sort's place.
    Pass(window.Model(), 2, {Sensor("a3", "0A", "", 19)});
    // The descending sort is still in force without being asked for again: 19 falls between 21 and
    // 17, so a3 lands between a1 and a2 and not at the end. The sensors this pass did not read
    // keep their rows.
    EXPECT_EQ(Outline(window),
              (std::vector<std::string>{"Boiler room: b1 b2", "Tag 0A: a1 a3 a2"}));

    // The lower-case text has to match the description "Sensor a3", so case is ignored. No sensor
    // of the boiler room matches, and its heading goes too instead of staying empty.
    window.Filter()->setText(QStringLiteral("sensor a3"));
    EXPECT_EQ(Outline(window), (std::vector<std::string>{"Tag 0A: a3"}));
    // Neither "Sensor b1" nor "Sensor b2" contains this text; they stay because their tag's
    // description does. It also has to bring back rows that the filter before had hidden.
    window.Filter()->setText(QStringLiteral("boiler"));
    EXPECT_EQ(Outline(window), (std::vector<std::string>{"Boiler room: b1 b2"}))
        << "a filter naming the tag keeps its sensors";
    window.Filter()->clear();
    EXPECT_EQ(Outline(window).size(), 2u);
    // Row 1 is Tag 0A, which the last filter had removed from the view. QTreeView forgets the
    // expansion of removed rows, so the heading must be expanded again when it returns.
    EXPECT_TRUE(window.View()->isExpanded(window.Proxy()->index(1, 0)))
        << "a heading shown again shows its sensors";
}

TEST(TagGroups, CopyAndPlotTakeSensorRowsOnly) {
    ReadingsWindow window;
    TwoTags(window);
    window.View()->selectAll();
    // selectAll leaves out the headings because they are not selectable, so two tags with two
    // sensors each give four lines and not six. Empty parts are skipped so that a closing line
    // feed does not count as a line.
    const QStringList lines = window.SelectedRowsText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("Sensor "))) << line.toStdString();
    }
    // The keys follow the view's order: b2 was read last but stands second. The plot below takes
    // the same four in the same order, in one window.
    EXPECT_EQ(window.SelectedSensorKeys(), QStringLiteral("b1\nb2\na1\na2"));
    window.PlotSelectedRows();
    ASSERT_EQ(window.Plots().size(), 1u);
    EXPECT_EQ(window.Plots().front()->SensorKeys(),
              (std::vector<std::string>{"b1", "b2", "a1", "a2"}));
}

TEST(TagGroups, ADoubleClickOnAHeadingOpensNothingAndOnASensorItsPlot) {
    // Settings outlast a window, so they are emptied before this one is built and again after it
    // is closed, to keep the test from depending on stored state or leaving some behind.
    OpenAppSettings()->clear();
    ReadingsWindow window;
    TwoTags(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeView* view = window.View();
    // As a person's: a click, and the second press of a double click.
    const auto doubleClick = [&](const QModelIndex& index) {
        // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the
        // view. The rectangle needs a row that is laid out and expanded, hence the wait for the
        // shown window.
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(window.Proxy()->index(1, ReadingsModel::SensorColumn));
    EXPECT_TRUE(window.Plots().empty());
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty()) << "a heading is not selected";

    // Lets the double-click interval run out, so that the next press starts a click of its own and
    // is not joined to the presses on the heading.
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    doubleClick(window.SensorIndex(3));
    ASSERT_EQ(window.Plots().size(), 1u);
    EXPECT_EQ(window.Plots().front()->SensorKey(), "a2");
    window.close();
    OpenAppSettings()->clear();
}

TEST(TagGroups, APassAndTheTickingAgesReachTheRowsUnderEachHeading) {
    ReadingsWindow window;
    TwoTags(window);
    // The spy starts after TwoTags, so it holds only what the third pass and the age tick cause.
    QSignalSpy changed(window.Proxy(), &QAbstractItemModel::dataChanged);
    Pass(window.Model(), 2, {Sensor("b2", "0B", "Boiler room", 41), Sensor("a2", "0A", "", 16)});
    window.Model().TickAges(kStartMs + 2 * 5000 + 7000);
    std::set<std::pair<int, int>> rows; // (heading, sensor) rows told of
    for (const QList<QVariant>& signal : changed) {
        const QModelIndex first = signal[0].value<QModelIndex>();
        const QModelIndex last = signal[1].value<QModelIndex>();
        if (!first.parent().isValid()) {
            continue; // a heading, told of by the filter's proxy
        }
        ASSERT_EQ(first.parent(), last.parent());
        // One signal can cover a range of rows, both ends included, so the range is spread into
        // single rows. A row number means something only together with its heading, which is why
        // pairs are kept.
        for (int row = first.row(); row <= last.row(); ++row) {
            rows.insert({first.parent().row(), row});
        }
    }
    // Both sensors are row 1 under their own heading. Other rows may be in the set as well, since
    // a tick changes ages of sensors that were not read.
    EXPECT_TRUE(rows.count({0, 1}) && rows.count({1, 1})) << "b2 and a2";
    // b1 was last read in pass 1, at 5000 ms, and the tick comes at 10 000 + 7000 = 17 000 ms,
    // which makes 12 s. The third pass, which did not read b1, must not renew its time.
    EXPECT_EQ(window.SensorIndex(0).siblingAtColumn(ReadingsModel::TimeColumn).data().toString(),
              QStringLiteral("12 s ago"));
    EXPECT_EQ(window.SensorIndex(3).siblingAtColumn(ReadingsModel::ValueColumn).data().toString(),
              QStringLiteral("16 °C"));
}
