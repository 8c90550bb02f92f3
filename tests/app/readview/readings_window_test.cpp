// The readings model and window: rows, values with units, status and alarm marks after passes,
// a failed sensor and one that comes back, sort and filter, selection and scroll kept across
// passes, rows copied as text, the column layout remembered, and the alarm settings dialog.
#include "app/readview/alarm_settings_dialog.h"
#include "app/readview/plot_window.h"
#include "app/readview/readings_window.h"
#include "app/windows/app_settings.h"
#include "app/windows/tag_window.h"
#include "app/windows/window_placement.h"
#include "readings/alarms_file.h"
#include "tests/support/pass_feed.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QValueAxis>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Every time in these tests is counted from this fixed instant instead of the real clock, so ages
// and copied times come out exact. Pass n lies at this value plus n times 5000 ms: pass 2 is at
// 08:00:10 UTC.
constexpr std::int64_t kStartMs = 1'709'280'000'000; // 2024-03-01 08:00 UTC

// All readings start from the same tag, 0A1B rev 2, so they share one heading unless a test
// changes clusterId. timeMs is left unset here because Pass stamps it; a reading fed by hand keeps
// the default time.
Reading Temperature(const std::string& key, const std::string& description, double celsius) {
    Reading reading;
    reading.clusterId = "0A1B";
    reading.clusterRev = 2;
    reading.sensorKey = key;
    reading.description = description;
    reading.kind = ReadingKind::Temperature;
    reading.values.push_back({"temperature", celsius, "°C"});
    return reading;
}

// Built on Temperature to get the same tag, then the temperature value is dropped and one unitless
// value is added per channel. {1, 0} gives channel0 = 1 and channel1 = 0, which the model shows as
// "ch0 HIGH  ch1 LOW".
Reading Levels(const std::string& key, std::vector<int> channels) {
    Reading reading = Temperature(key, "Pump latch", 0);
    reading.kind = ReadingKind::Level;
    reading.values.clear();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        reading.values.push_back({"channel" + std::to_string(i), double(channels[i]), ""});
    }
    return reading;
}

// Takes a good reading by value and turns the copy into a failure, so the key, tag and description
// still match the sensor's existing row. The values are cleared so that no number travels along
// with the failure.
Reading Failed(Reading reading, const char* reason) {
    reading.status = ReadingStatus::Failed;
    reading.values.clear();
    reading.reason = reason;
    return reading;
}

// One pass: every reading at the pass's time, then the pass end.
void Pass(ReadingSink& sink, int pass, std::vector<Reading> readings,
          std::vector<AlarmEvent> alarms = {}) {
    // Readings, alarms and the pass end all carry this one time, so a sensor read in the latest
    // pass has age zero. The LL suffix makes the multiplication 64-bit before it is added to the
    // epoch milliseconds.
    const std::int64_t timeMs = kStartMs + pass * 5000LL;
    for (Reading& reading : readings) {
        reading.timeMs = timeMs;
        Feed(sink).Accept(reading);
    }
    // Alarm events go in after the readings and before the pass end, so the marks they make belong
    // to the same pass as the values that caused them.
    for (AlarmEvent& event : alarms) {
        event.timeMs = timeMs;
        Feed(sink).AlarmInPass(event);
    }
    // Sent even when both lists are empty. Pass(sink, n, {}) is therefore a pass in which no
    // sensor was read: the rows stay and their ages grow by 5 s.
    Feed(sink).PassEnded(timeMs);
}

// A cell without data for the role gives an invalid variant, which toString() turns into an empty
// string. Comparing with QString() thus covers both "no data" and "empty text".
QString Cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole) {
    return model.index(row, column).data(role).toString();
}

// The cell of the view's `n`th sensor row (headings not counted).
QString SensorCell(const ReadingsWindow& window, int n, int column, int role = Qt::DisplayRole) {
    return window.SensorIndex(n).siblingAtColumn(column).data(role).toString();
}

// Walks up from 0 until SensorIndex gives an invalid index, so it depends on that method to answer
// out-of-range numbers that way. Sensors hidden by the filter are not counted, which the filter
// tests use.
int SensorCount(const ReadingsWindow& window) {
    int count = 0;
    while (window.SensorIndex(count).isValid()) {
        ++count;
    }
    return count;
}

// The limit is fixed at 30 and the value is not compared with it: the raised flag alone decides
// whether the alarm starts or clears. One test clears an alarm at 31, above the limit. Pass fills
// in the time.
AlarmEvent HighAlarm(const std::string& key, bool raised, double value) {
    AlarmEvent event;
    event.sensorKey = key;
    event.condition = AlarmCondition::High;
    event.raised = raised;
    event.limit = 30;
    event.value = value;
    return event;
}

} // namespace

// The steps build on each other: a reading before any pass end, a pass with an alarm, a pass with
// a failure and a cleared alarm, and a pass that reads one sensor of three. Moving one changes the
// ages and sparkline points expected further down.
TEST(ReadingsModel, RowsValuesStatusAndMarksFollowThePasses) {
    ReadingsModel model;
    // Fed directly rather than through Pass, to look at the model between the reading and the end
    // of its pass. It also leaves this reading's time unset, which is why its point is missing
    // from the sparkline counted later.
    Feed(model).Accept(Temperature("office", "Office", 21.5));
    EXPECT_EQ(model.rowCount(), 0) << "rows change only when the pass ends";
    Feed(model).PassEnded(kStartMs);
    ASSERT_EQ(model.rowCount(), 1);

    Pass(model, 1,
         {Temperature("office", "Office", 21.5), Temperature("outdoor", "Outdoor", 31.25),
          Levels("pump", {1, 0})},
         {HighAlarm("outdoor", true, 31.25)});
    // An ASSERT, since the loop below indexes rows 0 to 2. Rows stand in the order in which the
    // sensors first arrived: office, outdoor, pump.
    ASSERT_EQ(model.rowCount(), 3);
    struct Expected {
        int row;
        const char* tag;
        const char* sensor;
        const char* kind;
        const char* value;
        const char* status;
        bool marked;
    };
    // The marked row's status is composed from the alarm event: condition high, value 31.25, limit
    // 30 give "ALARM high: 31.25 > 30". A unit follows its number after a space, while the
    // unitless levels are written as words.
    const Expected first[] = {
        {0, "0A1B rev 2", "Office", "temperature", "21.5 °C", "ok", false},
        {1, "0A1B rev 2", "Outdoor", "temperature", "31.25 °C", "ALARM high: 31.25 > 30", true},
        {2, "0A1B rev 2", "Pump latch", "level", "ch0 HIGH  ch1 LOW", "ok", false},
    };
    for (const Expected& row : first) {
        EXPECT_EQ(Cell(model, row.row, ReadingsModel::TagColumn), QString::fromUtf8(row.tag));
        EXPECT_EQ(Cell(model, row.row, ReadingsModel::SensorColumn), QString::fromUtf8(row.sensor));
        EXPECT_EQ(Cell(model, row.row, ReadingsModel::KindColumn), QString::fromUtf8(row.kind));
        EXPECT_EQ(Cell(model, row.row, ReadingsModel::ValueColumn), QString::fromUtf8(row.value));
        EXPECT_EQ(Cell(model, row.row, ReadingsModel::StatusColumn), QString::fromUtf8(row.status));
        // The mark belongs to the whole row and is asked of column 0 here. All three sensors were
        // read in this pass, so no cell is grey for being overdue, and a foreground colour in
        // column 0 can come from the mark alone.
        EXPECT_EQ(model.index(row.row, 0).data(ReadingsModel::MarkedRole).toBool(), row.marked);
        // Colour is never the only sign: a marked row's status has a text and an icon too.
        EXPECT_EQ(model.index(row.row, 0).data(Qt::ForegroundRole).isValid(), row.marked);
        // Checked for every row, so a row that is ok must have an icon as well, not just the
        // marked one.
        EXPECT_FALSE(
            model.index(row.row, ReadingsModel::StatusColumn).data(Qt::DecorationRole).isNull());
    }
    EXPECT_FALSE(Cell(model, 0, ReadingsModel::TimeColumn).isEmpty());

    // The office thermometer stops answering, the alarm clears; then the office comes back.
    Pass(model, 2,
         {Failed(Temperature("office", "Office", 0), "Device did not answer"),
          Temperature("outdoor", "Outdoor", 28), Levels("pump", {1, 1})},
         {HighAlarm("outdoor", false, 28)});
    EXPECT_EQ(Cell(model, 0, ReadingsModel::StatusColumn),
              QStringLiteral("FAILED: Device did not answer"));
    // A failed reading has no value to show. The earlier 21.5 must not stay in the cell, where it
    // would pass for a current measurement.
    EXPECT_EQ(Cell(model, 0, ReadingsModel::ValueColumn), QString());
    EXPECT_TRUE(model.index(0, 0).data(ReadingsModel::MarkedRole).toBool());
    EXPECT_EQ(Cell(model, 1, ReadingsModel::StatusColumn), QStringLiteral("ok"));
    EXPECT_FALSE(model.index(1, 0).data(ReadingsModel::MarkedRole).toBool());

    Pass(model, 3, {Temperature("office", "Office", 21.75)});
    // The outdoor and pump sensors are missing from pass 3, yet their rows stay with the last
    // values. A row does not go away because its sensor skips a pass.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Cell(model, 0, ReadingsModel::StatusColumn), QStringLiteral("ok"));
    EXPECT_EQ(Cell(model, 0, ReadingsModel::ValueColumn), QStringLiteral("21.75 °C"));
    // The sparkline holds the good points and one break where the failure was.
    const QPolygonF line = model.index(0, ReadingsModel::SparklineColumn)
                               .data(ReadingsModel::SparklineRole)
                               .value<QPolygonF>();
    // A break in the line is a point whose y is NaN. NaN compares unequal even to itself, so the
    // breaks are counted with isnan instead of by comparing points.
    int breaks = 0;
    for (const QPointF& point : line) {
        breaks += std::isnan(point.y()) ? 1 : 0;
    }
    EXPECT_EQ(line.size(), 3); // 21.5 (pass 1), break, 21.75; pass 0 was at time 0, long gone
    EXPECT_EQ(breaks, 1);
    // The newest point has x = 0, so sparkline positions are relative times and not epoch
    // milliseconds. The plot window's points, in contrast, carry the full epoch time.
    EXPECT_EQ(line.back(), QPointF(0, 21.75));

    // Only the office read in pass 3: the others' times are ages that are overdue (grey), the
    // whole time in the tooltip and in a copy.
    EXPECT_EQ(Cell(model, 0, ReadingsModel::TimeColumn), QStringLiteral("now"));
    // The office was read in pass 3 itself and is current. The pump was last read in pass 2, 5000
    // ms earlier, so it shows "5 s ago" and counts as overdue after a single missed pass.
    EXPECT_FALSE(model.index(0, 0).data(ReadingsModel::OverdueRole).toBool());
    EXPECT_EQ(Cell(model, 2, ReadingsModel::TimeColumn), QStringLiteral("5 s ago"));
    EXPECT_TRUE(model.index(2, 0).data(ReadingsModel::OverdueRole).toBool());
    EXPECT_TRUE(model.index(2, ReadingsModel::TimeColumn).data(Qt::ForegroundRole).isValid());
    // The expected text is converted to local time just as a person would see it, so the test
    // holds in whichever time zone it runs. 10'000 ms is the time of pass 2, the pump's last
    // reading.
    const QString time = QDateTime::fromMSecsSinceEpoch(kStartMs + 10'000)
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(Cell(model, 2, ReadingsModel::TimeColumn, Qt::ToolTipRole).startsWith(time));
    EXPECT_EQ(Cell(model, 2, ReadingsModel::TimeColumn, ReadingsModel::CopyRole), time);
    EXPECT_EQ(Cell(model, 2, ReadingsModel::KeyColumn), QStringLiteral("pump"));
}

// The first sensor's tag has a description, which replaces the id in the cell; the tooltip still
// gives the id, so the tag can be identified. The second has none and falls back to "0A1B rev 2".
TEST(ReadingsModel, TagCellsNameTheClusterAndAgesReadAsAPersonSaysThem) {
    ReadingsModel model;
    Reading described = Temperature("a", "Office", 20);
    described.clusterDescription = "Ground floor";
    Pass(model, 0, {described, Temperature("b", "Cellar", 12)});
    EXPECT_EQ(Cell(model, 0, ReadingsModel::TagColumn), QStringLiteral("Ground floor rev 2"));
    EXPECT_EQ(Cell(model, 0, ReadingsModel::TagColumn, Qt::ToolTipRole),
              QStringLiteral("Ground floor (tag 0A1B rev 2)"));
    EXPECT_EQ(Cell(model, 1, ReadingsModel::TagColumn), QStringLiteral("0A1B rev 2"));

    // The rows sit on both sides of each switch of unit. Seconds run up to 119 and minutes up to
    // 119, and fractions are cut, not rounded: 119'999 ms is still "119 s ago", and one
    // millisecond more is "2 min ago". A negative age, from a reading stamped later than the
    // reference time, reads "now".
    const struct {
        std::int64_t ageMs;
        const char* text;
    } ages[] = {
        {-5, "now"},
        {999, "now"},
        {1000, "1 s ago"},
        {119'999, "119 s ago"},
        {120'000, "2 min ago"},
        {7'199'999, "119 min ago"},
        {7'200'000, "2 h ago"},
        {48 * 3'600'000LL, "2 d ago"},
    };
    for (const auto& age : ages) {
        EXPECT_EQ(AgeText(age.ageMs), QString::fromLatin1(age.text)) << age.ageMs;
    }
}

// Three fallbacks are covered. Without a description a sensor is named by its kind and ROM,
// without a ROM too by text that ends in its key, and a reading without a tag id still gets a
// readable tag cell, "tag rev 0".
TEST(ReadingsModel, SensorsAndTagsWithoutNamesAreNamedByWhatTheyAre) {
    ReadingsModel model;
    Reading bare = Temperature("bare-key", "", 20);
    bare.rom = "D6000000004711A2";
    Reading keyOnly = Levels("latch-key", {1});
    keyOnly.description.clear();
    Reading noTag = Temperature("c", "Hall", 19);
    noTag.clusterId.clear();
    noTag.clusterRev = 0;
    Pass(model, 0, {bare, keyOnly, noTag});
    EXPECT_EQ(Cell(model, 0, ReadingsModel::SensorColumn),
              QStringLiteral("temperature D6000000004711A2"));
    // The name comes whole on the tooltip's first line and the key on the second. Only the start
    // is compared, so further lines may follow.
    EXPECT_TRUE(Cell(model, 0, ReadingsModel::SensorColumn, Qt::ToolTipRole)
                    .startsWith(QStringLiteral("temperature D6000000004711A2\nkey bare-key")));
    EXPECT_TRUE(Cell(model, 1, ReadingsModel::SensorColumn).endsWith(QStringLiteral(" latch-key")))
        << Cell(model, 1, ReadingsModel::SensorColumn).toStdString();
    EXPECT_EQ(Cell(model, 2, ReadingsModel::TagColumn), QStringLiteral("tag rev 0"));
}

// Ages have to move on while no pass arrives. TickAges is given the current time as an argument,
// so the test can step the clock without waiting.
TEST(ReadingsModel, AgesTickBetweenPassesReportingOnlyTheTimeColumn) {
    ReadingsModel model;
    Pass(model, 0, {Temperature("a", "Office", 20)});
    Pass(model, 1, {Temperature("b", "Hall", 19)}); // a is a pass older
    ASSERT_EQ(model.LastPassMs(), kStartMs + 5000);
    EXPECT_EQ(Cell(model, 0, ReadingsModel::TimeColumn), QStringLiteral("5 s ago"));
    EXPECT_EQ(Cell(model, 1, ReadingsModel::TimeColumn), QStringLiteral("now"));
    // Connected after both passes, so the list holds just the signals that TickAges causes. Each
    // entry is the top-left and bottom-right cell of one reported block.
    std::vector<std::pair<QModelIndex, QModelIndex>> changes;
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& from, const QModelIndex& to) { changes.emplace_back(from, to); });
    // Two seconds after the last pass, sensor a, read 5 s before that pass, goes to 7 s and sensor
    // b from "now" to 2 s. Both changes have to come in one signal that spans the rows and stays
    // inside the time column.
    model.TickAges(model.LastPassMs() + 2000);
    EXPECT_EQ(Cell(model, 0, ReadingsModel::TimeColumn), QStringLiteral("7 s ago"));
    EXPECT_EQ(Cell(model, 1, ReadingsModel::TimeColumn), QStringLiteral("2 s ago"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first.column(), ReadingsModel::TimeColumn);
    EXPECT_EQ(changes[0].second.column(), ReadingsModel::TimeColumn);
    EXPECT_EQ(changes[0].second.row(), 1);
    // At 2400 ms the ages are 7.4 s and 2.4 s, which read the same as before once cut to whole
    // seconds. No signal may follow, or the views would repaint unchanged text on each tick.
    model.TickAges(model.LastPassMs() + 2400); // the same seconds: nothing to redraw
    EXPECT_EQ(changes.size(), 1u);
}

// Every cell as the views show, sort and copy it, in the roles they ask each cell for.
std::map<std::pair<int, int>, QVariantList> CellsShown(const QAbstractItemModel& model) {
    // A cell counts as changed when its data in any of these roles changes, not just its text. The
    // time cell may read "now" in two passes running while its tooltip and copied time differ. A
    // role added to the model for the views belongs in this list, or its changes go unnoticed
    // here.
    static const int kRoles[] = {
        Qt::DisplayRole,       Qt::ToolTipRole,         Qt::ForegroundRole,     Qt::BackgroundRole,
        Qt::TextAlignmentRole, ReadingsModel::SortRole, ReadingsModel::CopyRole};
    // Only the sparkline column's delegate draws these.
    static const int kSparklineRoles[] = {ReadingsModel::SparklineRole, ReadingsModel::StepsRole};
    std::map<std::pair<int, int>, QVariantList> cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            QVariantList& shown = cells[{row, column}];
            for (const int role : kRoles) {
                shown << index.data(role);
            }
            // The sparkline roles are collected for this one column. Asked of other columns, they
            // could make a cell count as changed although nothing drawn there depends on them.
            if (column == ReadingsModel::SparklineColumn) {
                for (const int role : kSparklineRoles) {
                    shown << index.data(role);
                }
            }
            // Which icon, not its pixels.
            shown << index.data(Qt::DecorationRole).value<QIcon>().cacheKey();
        }
    }
    return cells;
}

// Compares two independent views of each pass: the cells the model says it changed, through
// dataChanged, and the cells whose data really differ between a snapshot before and one after.
TEST(ReadingsModel, APassReportsTheBlockOfCellsItChanged) {
    ReadingsModel model;
    Pass(model, 0, {Temperature("office", "Office", 21.5), Temperature("outdoor", "Outdoor", 8)});
    // A set of single cells, so it makes no difference whether the model reports a pass in one
    // signal or in several overlapping ones; what counts is the area covered.
    std::set<std::pair<int, int>> reported;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                             for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
                                 reported.insert({row, col});
                             }
                         }
                     });
    constexpr int kValue = ReadingsModel::ValueColumn, kTime = ReadingsModel::TimeColumn,
                  kLine = ReadingsModel::SparklineColumn;
    // The cases run in order on one model, and each starts from the state the previous one left:
    // the alarm cleared in the last case was raised in the fifth. With 22.000001 the shown text
    // stays as it was, but the value column must still be reported because other data of the cell,
    // such as what it is sorted by, has changed.
    const struct {
        const char* what;
        std::vector<Reading> readings;
        std::vector<AlarmEvent> alarms;
        // Both ends are inclusive. They are stated by hand besides the computed block: if the
        // snapshots missed a change that the model also failed to report, the two would agree, and
        // this pair would still show the mistake.
        int left, right; // the columns that change, as a person sees them
    } passes[] = {
        {"both read the same values again",
         {Temperature("office", "Office", 21.5), Temperature("outdoor", "Outdoor", 8)},
         {},
         kTime,
         kLine},
        {"the office warms",
         {Temperature("office", "Office", 22), Temperature("outdoor", "Outdoor", 8)},
         {},
         kValue,
         kLine},
        {"the outdoor thermometer misses the pass",
         {Temperature("office", "Office", 22)},
         {},
         kTime,
         kLine},
        {"the office reads finer than its text shows",
         {Temperature("office", "Office", 22.000001), Temperature("outdoor", "Outdoor", 8)},
         {},
         kValue,
         kLine},
        {"an alarm on the outdoor thermometer",
         {Temperature("office", "Office", 22), Temperature("outdoor", "Outdoor", 31)},
         {HighAlarm("outdoor", true, 31)},
         0,
         ReadingsModel::ColumnCount - 1},
        {"the office fails",
         {Failed(Temperature("office", "Office", 0), "Device did not answer"),
          Temperature("outdoor", "Outdoor", 31)},
         {},
         0,
         ReadingsModel::ColumnCount - 1},
        {"nothing read, the alarm clears",
         {},
         {HighAlarm("outdoor", false, 31)},
         0,
         ReadingsModel::ColumnCount - 1},
    };
    // Starts at 1 because pass 0 created the two rows. The number goes up with each case, so every
    // pass is 5 s later than the one before and the time column changes each time.
    int pass = 1;
    for (const auto& c : passes) {
        SCOPED_TRACE(c.what);
        const auto before = CellsShown(model);
        reported.clear();
        Pass(model, pass++, c.readings, c.alarms);
        const auto after = CellsShown(model);
        // The block of the changed cells: a cell changed and not reported would stay stale on
        // the screen; a row or column reported and not changed is measured and painted for
        // nothing.
        int top = model.rowCount(), bottom = -1, left = ReadingsModel::ColumnCount, right = -1;
        // The bounds start inverted, top past the last row and right at -1, so the first changed
        // cell sets all four. at() requires every cell to have existed before the pass, which
        // holds as no case adds a sensor.
        for (const auto& [cell, shown] : after) {
            if (before.at(cell) != shown) {
                top = std::min(top, cell.first);
                bottom = std::max(bottom, cell.first);
                left = std::min(left, cell.second);
                right = std::max(right, cell.second);
            }
        }
        // The expected area is the rectangle around all changed cells, so unchanged cells inside
        // it may be reported. If nothing had changed, the inverted bounds would leave both loops
        // without a turn and the block empty.
        std::set<std::pair<int, int>> block;
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                block.insert({row, column});
            }
        }
        EXPECT_EQ(reported, block);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST(ReadingsWindow, HasTheWindowMenu) {
    ReadingsWindow window;
    window.show();
    auto* menu = window.findChild<QMenu*>(QStringLiteral("WindowMenu"));
    ASSERT_NE(menu, nullptr);
    // Emitted by hand so that entries put in as the menu opens are there to be read, without
    // showing the menu on the screen.
    emit menu->aboutToShow();
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        entries << action->text();
    }
    EXPECT_TRUE(entries.contains(QStringLiteral("&Tile")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Tressel readings")));
}

TEST(ReadingsWindow, SortAndFilterByText) {
    ReadingsWindow window;
    Pass(window.Model(), 0,
         {Temperature("a", "Freezer", -18), Temperature("b", "Boiler return", 9.5),
          Temperature("c", "Office", 21.5), Temperature("d", "Hot water", 55)});
    // The sort uses the number behind the cell and not its text. Ascending gives -18, 9.5, 21.5,
    // 55; as texts, "9.5" would come after "55".
    window.View()->sortByColumn(ReadingsModel::ValueColumn, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < SensorCount(window); ++row) {
        order << SensorCell(window, row, ReadingsModel::SensorColumn);
    }
    // As numbers: 9.5 comes before 21.5 and 55 (as texts it would not).
    EXPECT_EQ(order, (QStringList{"Freezer", "Boiler return", "Office", "Hot water"}));

    window.Filter()->setText(QStringLiteral("-18"));
    EXPECT_EQ(SensorCount(window), 1); // the value column is searched too
    // Upper case on purpose: the sensor is called "Hot water", so the match has to ignore case.
    // "Boiler return" must not slip through.
    window.Filter()->setText(QStringLiteral("WATER"));
    ASSERT_EQ(SensorCount(window), 1);
    EXPECT_EQ(SensorCell(window, 0, ReadingsModel::SensorColumn), QStringLiteral("Hot water"));
    window.Filter()->setText(QStringLiteral("ALARM"));
    EXPECT_EQ(SensorCount(window), 0);
    // The filter text stays as it is while the data changes. The pass brings no readings, just an
    // alarm for d, and its row must appear, so the filter has to be applied again when a status
    // changes.
    Pass(window.Model(), 1, {}, {HighAlarm("d", true, 55)});
    EXPECT_EQ(SensorCount(window), 1) << "a filter on the status finds the rows in alarm";
}

// Forty rows in a window 200 pixels high make the view scroll. The second pass then reverses the
// sort order, the hardest case for keeping the selection on its sensors and the scroll bar in
// place.
TEST(ReadingsWindow, SelectionAndScrollSurvivePassesAndRowsCopyAsText) {
    ReadingsWindow window;
    window.resize(900, 200);
    window.show();
    std::vector<Reading> readings;
    for (int i = 0; i < 40; ++i) {
        readings.push_back(Temperature("k" + std::to_string(i), "Sensor " + std::to_string(i), i));
    }
    Pass(window.Model(), 0, readings);
    window.View()->sortByColumn(ReadingsModel::ValueColumn, Qt::DescendingOrder);
    // Lets the pending layout run, since the scroll bar's range, read below, is not settled before
    // that.
    QApplication::processEvents();
    // Sorted downwards, row n holds the value 39 - n, so rows 5 and 6 are sensors k34 and k33. The
    // Select flag adds each row to the selection instead of replacing it.
    for (const int row : {5, 6}) { // values 34 and 33
        window.View()->selectionModel()->select(
            window.SensorIndex(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QScrollBar* scroll = window.View()->verticalScrollBar();
    // Makes sure there is a real distance to scroll. With a maximum of 0 the halfway position
    // would be 0 too, and the later comparison would prove nothing.
    ASSERT_GT(scroll->maximum(), 10);
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();

    // The next pass turns the order around: the selected sensors move but stay selected.
    for (int i = 0; i < 40; ++i) {
        // The value becomes 100 - i, so k0 now leads with 100, while k33 and k34 have 67 and 66
        // and move from rows 6 and 5 down to 33 and 34.
        readings[static_cast<std::size_t>(i)].values.front().value = 100 - i;
    }
    Pass(window.Model(), 1, readings);
    QApplication::processEvents();
    QStringList selected;
    for (const QModelIndex& row : window.View()->selectionModel()->selectedRows()) {
        selected << row.data(ReadingsModel::SensorKeyRole).toString();
    }
    // selectedRows() promises no order, so the keys are sorted before they are compared. The check
    // is about which sensors are selected, not where they stand.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"k33", "k34"}));
    // The view must stay where the user left it, even though the selected rows have moved nearly
    // thirty places down.
    EXPECT_EQ(scroll->value(), scrolled);

    // Each copied row ends in a line break, so the empty piece after the last one is skipped.
    // Cells within a row are parted by tabs, as spreadsheets expect.
    const QStringList lines = window.SelectedRowsText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList cells = lines[0].split('\t');
    ASSERT_EQ(cells.size(), 5); // no sparkline column; the tag is the heading's
    // What matters first: sensor, value, time, status, then kind.
    EXPECT_EQ(cells[0], QStringLiteral("Sensor 33")); // view order: 67 above 66
    EXPECT_EQ(cells[1], QStringLiteral("67 °C"));
    EXPECT_EQ(cells[3], QStringLiteral("ok"));
}

TEST(ReadingsWindow, ColumnLayoutIsRememberedBetweenRuns) {
    {
        ReadingsWindow window;
        window.show();
        QHeaderView* header = window.View()->header();
        // moveSection takes visual positions, hence the visualIndex lookup for the source, whereas
        // setColumnWidth in the next line takes the logical column. The inner scope ends the first
        // window before the second one reads the stored layout.
        header->moveSection(header->visualIndex(ReadingsModel::KindColumn), 0);
        window.View()->setColumnWidth(ReadingsModel::ValueColumn, 133);
        window.close();
    }
    ReadingsWindow again;
    EXPECT_EQ(again.View()->header()->visualIndex(ReadingsModel::KindColumn), 0);
    EXPECT_EQ(again.View()->columnWidth(ReadingsModel::ValueColumn), 133);
    again.View()->header()->reset();
    // Closed before the settings are cleared. In the other order, a layout stored on closing would
    // be written after the clear and reach the tests that follow.
    again.close();
    // Leave the default layout for the other tests.
    OpenAppSettings()->clear();
}

TEST(ReadingsWindow, EveryColumnIsWholeBesideTheMainWindowOnALaptopScreenWithSixTags) {
    // Where the program puts the window on 1366x768: right of the main window (as wide as its
    // header lines make it, bare or with a window manager's frame), up to the screen's edge.
    const QRect laptop(0, 0, 1366, 768);
    // What an older run kept: narrow widths that cut every text.
    QByteArray olderLayout;
    {
        // A plain table with the same number of columns up to the sparkline serves to produce a
        // genuine saved header state, with all widths at 64 pixels.
        QTableWidget older(1, ReadingsModel::SparklineColumn + 1);
        for (int column = 0; column <= ReadingsModel::SparklineColumn; ++column) {
            older.setColumnWidth(column, 64);
        }
        olderLayout = older.horizontalHeader()->saveState();
    }
    const struct {
        const char* what;
        int mainWidth;
        bool olderLayoutSaved;
    } cases[] = {
        {"first run", 441, false},
        {"main window in a frame", 451, false},
        {"a layout kept by an older run", 441, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Done at the start of every round, because closing the window of the round before may
        // have stored its layout, and "first run" needs empty settings.
        OpenAppSettings()->clear();
        if (c.olderLayoutSaved) {
            OpenAppSettings()->setValue(QStringLiteral("readingsWindow/columns2"), olderLayout);
        }
        ReadingsWindow window;
        // Six tags whose numbers differ in the last byte only, two sensors each.
        std::vector<Reading> readings;
        // Gives twelve readings, with the thermometer of tag t at index 2t and its levels at 2t +
        // 1. readings[1], failed further down, is thus the level sensor of the first tag.
        for (int tag = 0; tag < 6; ++tag) {
            for (int sensor = 0; sensor < 2; ++sensor) {
                Reading reading = sensor == 0 ? Temperature("t" + std::to_string(tag),
                                                            "Outdoor (a day per hour)", 8.0625)
                                              : Levels("l" + std::to_string(tag), {1, 0});
                reading.clusterId = "444D4F0" + std::to_string(tag);
                readings.push_back(reading);
            }
        }
        readings[1] = Failed(readings[1], "no answer from the device at the far end of the bus");
        Pass(window.Model(), 0, readings);
        // This pass reads nothing, so every row shows an age instead of "now", and one row has the
        // long alarm text. The columns are measured with wide contents rather than the short ones.
        Pass(window.Model(), 1, {}, {HighAlarm("t0", true, 31.25)});
        // The laptop is larger than the test's screen, which the window would be fitted to.
        delete window.findChild<QObject*>(QStringLiteral("FrameKeeper"),
                                          Qt::FindDirectChildrenOnly);
        // Beside a main window 441 pixels wide, 925 of the 1366 remain, and 915 beside one of 451.
        // The width the columns ask for is passed as a wish, which the placement has to fit into
        // that space.
        window.setGeometry(ReadingsWindowPlace(laptop, QRect(0, 0, c.mainWidth, 352),
                                               QSize(window.WidthForColumns(), laptop.height()),
                                               0));
        window.show();
        QApplication::processEvents();

        const QTreeView* view = window.View();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "wider than the window";
        for (int column = 0; column < ReadingsModel::ColumnCount; ++column) {
            SCOPED_TRACE(column);
            if (column == ReadingsModel::KeyColumn || column == ReadingsModel::TagColumn) {
                EXPECT_TRUE(view->isColumnHidden(column)) << "shown on request";
                continue;
            }
            EXPECT_FALSE(view->isColumnHidden(column));
            // The cast is needed because QTreeView overrides sizeHintForColumn as protected, while
            // it is public in QAbstractItemView. The call still reaches the tree's own version, as
            // the function is virtual.
            if (view->columnWidth(column) >=
                static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column)) {
                continue; // whole on one line
            }
            // Too long for any column: one line, cut, whole in the tooltip.
            for (int row = 0; row < SensorCount(window); ++row) {
                const QString text = SensorCell(window, row, column);
                // A height below two line spacings means that the text was cut on one line and not
                // wrapped, which would make the rows uneven.
                EXPECT_LT(
                    view->visualRect(window.SensorIndex(row).siblingAtColumn(column)).height(),
                    2 * view->fontMetrics().lineSpacing())
                    << text.toStdString();
                // The status column is left out because its tooltip gives the bare reason without
                // the "FAILED: " in front, so it does not start with the cell's text. The reason
                // is checked on its own after the loop.
                if (column != ReadingsModel::StatusColumn) {
                    EXPECT_TRUE(SensorCell(window, row, column, Qt::ToolTipRole).startsWith(text))
                        << text.toStdString();
                }
            }
        }
        QSet<QString> tags;
        // The proxy's top-level rows are the tag headings, with the sensors beneath them.
        // Collecting the texts in a set shows that the six differ, although the tag numbers are
        // the same but for their last character.
        for (int row = 0; row < window.Proxy()->rowCount(); ++row) {
            tags.insert(Cell(*window.Proxy(), row, ReadingsModel::SensorColumn));
        }
        EXPECT_EQ(tags.size(), 6) << "a heading for each tag";
        // Whole in the tooltip: the failure's reason.
        EXPECT_EQ(SensorCell(window, 1, ReadingsModel::StatusColumn, Qt::ToolTipRole),
                  QStringLiteral("no answer from the device at the far end of the bus"));
        window.close();
    }
    OpenAppSettings()->clear();
}

TEST(ReadingsWindow, ANarrowWindowShowsSensorValueStatusAndTimeOfEveryRowFirst) {
    OpenAppSettings()->clear();
    // The width the window gets beside the main window on a 1920x1080 screen at scale 2 (960
    // logical pixels), a failed sensor and an alarm among the rows.
    ReadingsWindow window;
    std::vector<Reading> readings;
    for (int i = 0; i < 8; ++i) {
        Reading reading = Temperature("t" + std::to_string(i), "Outdoor (a day per hour)", 8.0625);
        reading.clusterDescription = "Demo plant room";
        readings.push_back(reading);
    }
    // A reason much longer than the column can show. It may neither push the other columns out of
    // the window nor wrap onto a second line.
    readings[2] = Failed(readings[2], "non-recoverable error in 'Select and verify device': "
                                      "5B00000000C0FFA2 Error, could not find device");
    Pass(window.Model(), 0, readings);
    Pass(window.Model(), 1, {}, {HighAlarm("t0", true, 31.25)});
    delete window.findChild<QObject*>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly);
    window.resize(510, 500);
    window.show();
    QApplication::processEvents();
    const QTreeView* view = window.View();
    // The viewport's width and not the window's, since the frame and a vertical scroll bar take
    // their share. visualRect gives its rectangles in viewport coordinates, so the two can be
    // compared directly.
    const int width = view->viewport()->width();
    for (const int column : {ReadingsModel::SensorColumn, ReadingsModel::ValueColumn,
                             ReadingsModel::StatusColumn, ReadingsModel::TimeColumn}) {
        SCOPED_TRACE(column);
        for (int row = 0; row < SensorCount(window); ++row) {
            const QRect cell = view->visualRect(window.SensorIndex(row).siblingAtColumn(column));
            // A negative left edge would mean the column begins outside the visible part. Together
            // with the right edge this shows that the cell is visible across its whole width.
            EXPECT_GE(cell.left(), 0) << row;
            EXPECT_LE(cell.right(), width) << row;
            EXPECT_LT(cell.height(), 2 * view->fontMetrics().lineSpacing()) << row;
        }
    }
    window.close();
    OpenAppSettings()->clear();
}

TEST(ReadingsWindow, SensorKeysAreShownOnRequestAndCopied) {
    ReadingsWindow window;
    Pass(window.Model(), 0, {Temperature("k-one", "Office", 20), Temperature("k-two", "Hall", 19)});
    window.View()->selectAll();
    // One key per line in the order of the view, with no line break at the end. The key column is
    // still hidden at this point, so copying keys does not depend on showing it.
    EXPECT_EQ(window.SelectedSensorKeys(), QStringLiteral("k-one\nk-two"));
    window.CopySensorKeys();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("k-one\nk-two"));
    EXPECT_TRUE(window.View()->isColumnHidden(ReadingsModel::KeyColumn));
    window.View()->setColumnHidden(ReadingsModel::KeyColumn, false);
    // The tag's column too, for copied rows that must say their tag.
    window.View()->setColumnHidden(ReadingsModel::TagColumn, false);
    // Copied rows follow the columns on show. With both hidden columns turned on, the line still
    // begins with the sensor and ends with the tag and then the key.
    EXPECT_TRUE(window.SelectedRowsText().startsWith(QStringLiteral("Office\t")));
    EXPECT_TRUE(window.SelectedRowsText().contains(QStringLiteral("\t0A1B rev 2\tk-one\n")));
}

// The middle pass fails, so the plot must break its line there instead of joining 20 to 22 as
// though it had been measured in between.
TEST(ReadingsWindow, ActivatingARowOpensItsPlotWhichFollowsNewReadings) {
    ReadingsWindow window;
    Pass(window.Model(), 0, {Temperature("a", "Office", 20)});
    Pass(window.Model(), 1, {Failed(Temperature("a", "Office", 0), "no answer")});
    Pass(window.Model(), 2, {Temperature("a", "Office", 22)});
    PlotWindow* plot = window.OpenPlot(window.SensorIndex(0));
    ASSERT_NE(plot, nullptr);
    // The same pointer has to come back: one sensor has one plot, and asking again must not pile
    // up windows.
    EXPECT_EQ(window.OpenPlot(window.SensorIndex(0)), plot)
        << "a second request raises the same plot";
    const auto lines = plot->DrawnLines();
    ASSERT_EQ(lines.size(), 2u); // broken by the failure
    EXPECT_EQ(lines[0].front().y(), 20);
    EXPECT_EQ(lines[1].front().y(), 22);
    // The plot is already open and gets the new point without being opened again. The point joins
    // the second line, so there are still two lines and the last one has two points.
    Pass(window.Model(), 3, {Temperature("a", "Office", 23)});
    const auto live = plot->DrawnLines();
    ASSERT_EQ(live.size(), 2u);
    ASSERT_EQ(live[1].size(), 2u);
    EXPECT_EQ(live[1].back(), QPointF(double(kStartMs + 15000), 23));
    // At the thermometer's resolution (1/16 °C: two decimals), the mean one finer.
    EXPECT_TRUE(plot->FiguresText().startsWith(QStringLiteral("min 20  max 23  mean 21.667 °C")))
        << plot->FiguresText().toStdString();
}

// A chart has room for two vertical axes, and units get them in the order of the rows: the
// temperatures first, then the switch. The fan's rpm would be a third unit, so it is left out and
// the notice names it.
TEST(ReadingsWindow, SelectedRowsGoIntoOnePlotWithAnAxisForEachOfTwoUnits) {
    ReadingsWindow window;
    Reading pump = Levels("pump", {1, 0});
    Reading fan = Temperature("fan", "Fan", 0);
    fan.kind = ReadingKind::Velocity;
    fan.values = {{"velocity", 600, "rpm"}};
    for (int pass = 0; pass < 3; ++pass) {
        // The first channel goes 0, 1, 0 over the three passes, so the switch has a line that
        // really moves. The second channel stays low.
        pump.values[0].value = pass % 2;
        Pass(window.Model(), pass,
             {Temperature("in", "Indoor", 21 + pass), Temperature("out", "Outdoor", 8 - pass), pump,
              fan});
    }
    window.View()->selectAll();
    window.PlotSelectedRows();
    ASSERT_EQ(window.Plots().size(), 1u);
    PlotWindow* plot = window.Plots().front();
    // Both thermometers on the left axis, the switch on the right one; the fan had no room.
    EXPECT_EQ(plot->SensorKeys(), (std::vector<std::string>{"in", "out", "pump"}));
    const QChart* chart = plot->findChild<QChartView*>()->chart();
    EXPECT_EQ(chart->axes(Qt::Vertical).size(), 2);
    EXPECT_TRUE(chart->legend()->isVisible());
    QStringList named;
    // The legend may hold more markers than sensors, so hidden ones are passed over. What a person
    // sees has to name each plotted sensor once.
    for (const QLegendMarker* marker : chart->legend()->markers()) {
        if (marker->isVisible()) {
            named << marker->label();
        }
    }
    EXPECT_EQ(named, (QStringList{"Indoor", "Outdoor", "Pump latch"}));
    EXPECT_TRUE(window.Notice().contains(QStringLiteral("Fan"))) << window.Notice().toStdString();

    // New readings reach every sensor of the plot.
    Pass(window.Model(), 3, {Temperature("out", "Outdoor", 30)});
    // Up to now the temperatures lay between 6 and 23, so 30 fits only if the axis grew with the
    // new reading. The cast is unchecked and relies on the vertical axes being value axes.
    const auto* axis = static_cast<const QValueAxis*>(chart->axes(Qt::Vertical).front());
    EXPECT_GE(axis->max(), 30);
}

namespace {
// Read in binary so that line ends arrive unchanged and files can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

TEST(AlarmSettingsDialog, EveryColumnIsWholeWithLongSensorNamesAndKeys) {
    // XDG_CONFIG_HOME must be set before the tests run, as a std::string cannot be made from a
    // null pointer. The folder is not created because this test never saves.
    const std::string path = std::string(getenv("XDG_CONFIG_HOME")) + "/whole/alarms.toml";
    AlarmSettingsDialog dialog(
        {{"D6000000004711A2-temperature", QStringLiteral("Outdoor (a day per hour), north wall")},
         {"b", QStringLiteral("Hall")}},
        {}, path);
    dialog.show();
    QApplication::processEvents();
    const QTableWidget* table = dialog.Table();
    const int last = table->columnCount() - 1;
    EXPECT_EQ(table->horizontalHeaderItem(last)->text(), QStringLiteral("No reading for (s)"));
    // The right edge of the last column must lie within the viewport, so the table needs no
    // sideways scrolling even with a long name and a long key in the first columns.
    EXPECT_LE(table->columnViewportPosition(last) + table->columnWidth(last),
              table->viewport()->width());
    EXPECT_GE(table->columnWidth(last), table->horizontalHeader()->sectionSizeHint(last));
}

TEST(AlarmSettingsDialog, SavesTheTableAndRefusesBadCellsAndBrokenFiles) {
    const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/dialog";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/alarms.toml";
    // A rule for a sensor that is not in the dialog's list. It must get a row of its own and
    // survive saving, or a sensor that is away for a while would lose its alarm.
    AlarmRule kept;
    kept.sensorKey = "gone";
    kept.noReadingSeconds = 60;
    AlarmSettingsDialog dialog({{"a", QStringLiteral("Office")}, {"b", QStringLiteral("Outdoor")}},
                               {kept}, path);
    QTableWidget* table = dialog.Table();
    ASSERT_EQ(table->rowCount(), 3); // the two sensors and the rule of a sensor not seen now
    table->item(0, 3)->setText(QStringLiteral("30"));   // high
    table->item(0, 4)->setText(QStringLiteral("0.5"));  // hysteresis
    table->item(1, 2)->setText(QStringLiteral("warm")); // low: not a number
    // Save checks the cells before it writes. The message counts rows from 1, so table row 1 is
    // called "Row 2", and it names the column by its heading.
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.ErrorText().contains(QStringLiteral("Row 2, Low")));
    table->item(1, 2)->setText(QStringLiteral("5"));
    // Each number is valid by itself, but a low limit of 5 with a high limit of 1 could never be
    // satisfied, so the pair is refused. Emptying the high cell afterwards means "no high limit"
    // and makes the row good again.
    table->item(1, 3)->setText(QStringLiteral("1")); // high below low
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.ErrorText().contains(QStringLiteral("low limit must be below")));
    table->item(1, 3)->setText(QString());
    ASSERT_TRUE(dialog.Save()) << dialog.ErrorText().toStdString();
    const AlarmsFileResult loaded = LoadAlarmsFile(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // Rules are stored in the order of the table rows: the Office, the Outdoor sensor and the kept
    // rule, whose 60 seconds went through the table and the file unchanged.
    ASSERT_EQ(loaded.rules.size(), 3u);
    EXPECT_EQ(loaded.rules[0].high, 30);
    EXPECT_EQ(loaded.rules[0].hysteresis, 0.5);
    EXPECT_EQ(loaded.rules[1].low, 5);
    EXPECT_EQ(loaded.rules[2].noReadingSeconds, 60);

    // The file is broken behind the dialog's back; the temporary stream closes at the end of the
    // statement, so the text is on disk before Save runs. Save has to read the present file first,
    // report path and line, and leave its contents alone instead of overwriting them.
    std::ofstream(path, std::ios::binary) << "[[alarm]\n";
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.ErrorText().startsWith(QString::fromStdString(path + ":1:")))
        << dialog.ErrorText().toStdString();
    EXPECT_EQ(Slurp(path), "[[alarm]\n");
}

TEST(AlarmSettingsDialog, EditsAHandWrittenFileInPlaceKeepingCommentsOrderAndNumberForms) {
    const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/in-place";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/alarms.toml";
    // The text mixes forms that a plain rewrite would lose: comments at line ends and above
    // tables, an integer next to 14.0, the exponents 5e-1 and -1e1, and a table whose sensor line
    // is not the first.
    const std::string handWritten = "# My alarms, kept by hand.\n"
                                    "[[alarm]]\n"
                                    "sensor = \"cellar\"   # the wine cellar\n"
                                    "high = 14.0         # corks dry out above this\n"
                                    "low = 8             # integers are fine\n"
                                    "hysteresis = 5e-1\n"
                                    "\n"
                                    "# Outdoor: only the silence alarm.\n"
                                    "[[alarm]]\n"
                                    "no-reading-seconds = 120\n"
                                    "sensor = \"outdoor\"\n"
                                    "\n"
                                    "[[alarm]]\n"
                                    "sensor = \"gone\"\n"
                                    "low = -1e1\n";
    std::ofstream(path, std::ios::binary) << handWritten;
    const AlarmsFileResult loaded = LoadAlarmsFile(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;

    {
        // Saved untouched: not a byte changes.
        AlarmSettingsDialog dialog({{"cellar", QStringLiteral("Cellar")}}, loaded.rules, path);
        // One sensor is known here, while the file has rules for three. Nothing was edited, so the
        // rules of the unseen ones must be written back as they were, byte for byte.
        ASSERT_TRUE(dialog.Save()) << dialog.ErrorText().toStdString();
        EXPECT_EQ(Slurp(path), handWritten);
    }
    AlarmSettingsDialog dialog({{"cellar", QStringLiteral("Cellar")},
                                {"outdoor", QStringLiteral("Outdoor")},
                                {"boiler", QStringLiteral("Boiler")}},
                               loaded.rules, path);
    QTableWidget* table = dialog.Table();
    // Cellar, outdoor and boiler come from the sensor list, and "gone" comes from the file's
    // rules. Sensors that have both a list entry and a rule share one row.
    ASSERT_EQ(table->rowCount(), 4);
    enum { Key = 1, Low = 2, High = 3 };
    // Finds a row by its key so that the test does not depend on row order. For an unknown key the
    // -1 would make item() return null, so the keys asked for must be in the table.
    const auto row = [&](const char* key) {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, Key)->text() == QLatin1String(key)) {
                return r;
            }
        }
        return -1;
    };
    table->item(row("cellar"), High)->setText(QStringLiteral("16.4")); // as typed, not 16.39999..
    table->item(row("outdoor"), Low)->setText(QStringLiteral("-5"));   // a key added
    // The low limit was all this rule had. With the cell empty no condition is left, so the whole
    // table goes from the file, not just its line.
    table->item(row("gone"), Low)->setText(QString());                 // the rule removed
    table->item(row("boiler"), High)->setText(QStringLiteral("75."));  // a new rule, "75." is no
                                                                       // number of the format
    ASSERT_TRUE(dialog.Save()) << dialog.ErrorText().toStdString();
    // Only the edited parts may differ. The new high keeps the comment on its line, the added low
    // follows the last key of its table, and the boiler's table comes at the end with 75 in place
    // of the typed "75.".
    EXPECT_EQ(Slurp(path), "# My alarms, kept by hand.\n"
                           "[[alarm]]\n"
                           "sensor = \"cellar\"   # the wine cellar\n"
                           "high = 16.4         # corks dry out above this\n"
                           "low = 8             # integers are fine\n"
                           "hysteresis = 5e-1\n"
                           "\n"
                           "# Outdoor: only the silence alarm.\n"
                           "[[alarm]]\n"
                           "no-reading-seconds = 120\n"
                           "sensor = \"outdoor\"\n"
                           "low = -5\n"
                           "\n"
                           "[[alarm]]\n"
                           "sensor = \"boiler\"\n"
                           "high = 75\n");
    // Cellar, outdoor and boiler; the emptied rule for "gone" is no longer among them.
    ASSERT_EQ(dialog.SavedRules().size(), 3u);

    // A limit taken away is its line taken away; the comment above the table stays.
    table->item(row("cellar"), High)->setText(QString());
    // A second save from the same dialog, so it has to work on the file as the first save left it
    // and not on the text the dialog was opened with.
    ASSERT_TRUE(dialog.Save()) << dialog.ErrorText().toStdString();
    const std::string after = Slurp(path);
    EXPECT_EQ(after.find("high = 16.4"), std::string::npos);
    EXPECT_NE(after.find("low = 8             # integers are fine\n"), std::string::npos);
    EXPECT_NE(after.find("# My alarms, kept by hand.\n"), std::string::npos);
}
