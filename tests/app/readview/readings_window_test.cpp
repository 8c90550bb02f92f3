// The readings model and window: rows, values with units, status and alarm marks after passes,
// a failed sensor and one that comes back, sort and filter, selection and scroll kept across
// passes, rows copied as text, the column layout remembered, and the alarm settings dialog.
#include "app/readview/alarm_settings_dialog.h"
#include "app/readview/plot_window.h"
#include "app/readview/reading_time_delegate.h"
#include "app/readview/readings_window.h"
#include "app/windows/app_settings.h"
#include "app/windows/tag_window.h"
#include "app/windows/window_placement.h"
#include "readings/alarms_file.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::int64_t kStartMs = 1'709'280'000'000; // 2024-03-01 08:00 UTC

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

Reading Levels(const std::string& key, std::vector<int> channels) {
    Reading reading = Temperature(key, "Pump latch", 0);
    reading.kind = ReadingKind::Level;
    reading.values.clear();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        reading.values.push_back({"channel" + std::to_string(i), double(channels[i]), ""});
    }
    return reading;
}

Reading Failed(Reading reading, const char* reason) {
    reading.status = ReadingStatus::Failed;
    reading.values.clear();
    reading.reason = reason;
    return reading;
}

// One pass: every reading at the pass's time, then the pass end.
void Pass(ReadingSink& sink, int pass, std::vector<Reading> readings,
          std::vector<AlarmEvent> alarms = {}) {
    const std::int64_t timeMs = kStartMs + pass * 5000LL;
    for (Reading& reading : readings) {
        reading.timeMs = timeMs;
        sink.Accept(reading);
    }
    for (AlarmEvent& event : alarms) {
        event.timeMs = timeMs;
        sink.AlarmChanged(event);
    }
    sink.PassEnded(timeMs);
}

QString Cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole) {
    return model.index(row, column).data(role).toString();
}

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

TEST(ReadingsModel, RowsValuesStatusAndMarksFollowThePasses) {
    ReadingsModel model;
    model.Accept(Temperature("office", "Office", 21.5));
    EXPECT_EQ(model.rowCount(), 0) << "rows change only when the pass ends";
    model.PassEnded(kStartMs);
    ASSERT_EQ(model.rowCount(), 1);

    Pass(model, 1,
         {Temperature("office", "Office", 21.5), Temperature("outdoor", "Outdoor", 31.25),
          Levels("pump", {1, 0})},
         {HighAlarm("outdoor", true, 31.25)});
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
        EXPECT_EQ(model.index(row.row, 0).data(ReadingsModel::MarkedRole).toBool(), row.marked);
        // Colour is never the only sign: a marked row's status has a text and an icon too.
        EXPECT_EQ(model.index(row.row, 0).data(Qt::ForegroundRole).isValid(), row.marked);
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
    EXPECT_EQ(Cell(model, 0, ReadingsModel::ValueColumn), QString());
    EXPECT_TRUE(model.index(0, 0).data(ReadingsModel::MarkedRole).toBool());
    EXPECT_EQ(Cell(model, 1, ReadingsModel::StatusColumn), QStringLiteral("ok"));
    EXPECT_FALSE(model.index(1, 0).data(ReadingsModel::MarkedRole).toBool());

    Pass(model, 3, {Temperature("office", "Office", 21.75)});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Cell(model, 0, ReadingsModel::StatusColumn), QStringLiteral("ok"));
    EXPECT_EQ(Cell(model, 0, ReadingsModel::ValueColumn), QStringLiteral("21.75 °C"));
    // The sparkline holds the good points and one break where the failure was.
    const QPolygonF line = model.index(0, ReadingsModel::SparklineColumn)
                               .data(ReadingsModel::SparklineRole)
                               .value<QPolygonF>();
    int breaks = 0;
    for (const QPointF& point : line) {
        breaks += std::isnan(point.y()) ? 1 : 0;
    }
    EXPECT_EQ(line.size(), 3); // 21.5 (pass 1), break, 21.75; pass 0 was at time 0, long gone
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(line.back(), QPointF(0, 21.75));
}

TEST(ReadingsWindow, SortAndFilterByText) {
    ReadingsWindow window;
    Pass(window.Model(), 0,
         {Temperature("a", "Freezer", -18), Temperature("b", "Boiler return", 9.5),
          Temperature("c", "Office", 21.5), Temperature("d", "Hot water", 55)});
    QSortFilterProxyModel& proxy = *window.Proxy();
    window.View()->sortByColumn(ReadingsModel::ValueColumn, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        order << Cell(proxy, row, ReadingsModel::SensorColumn);
    }
    // As numbers: 9.5 comes before 21.5 and 55 (as texts it would not).
    EXPECT_EQ(order, (QStringList{"Freezer", "Boiler return", "Office", "Hot water"}));

    window.Filter()->setText(QStringLiteral("-18"));
    EXPECT_EQ(proxy.rowCount(), 1); // the value column is searched too
    window.Filter()->setText(QStringLiteral("WATER"));
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(Cell(proxy, 0, ReadingsModel::SensorColumn), QStringLiteral("Hot water"));
    window.Filter()->setText(QStringLiteral("ALARM"));
    EXPECT_EQ(proxy.rowCount(), 0);
    Pass(window.Model(), 1, {}, {HighAlarm("d", true, 55)});
    EXPECT_EQ(proxy.rowCount(), 1) << "a filter on the status finds the rows in alarm";
}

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
    QApplication::processEvents();
    window.View()->selectRow(5); // value 34
    window.View()->selectionModel()->select(
        window.Proxy()->index(6, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QScrollBar* scroll = window.View()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 10);
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();

    // The next pass turns the order around: the selected sensors move but stay selected.
    for (int i = 0; i < 40; ++i) {
        readings[static_cast<std::size_t>(i)].values.front().value = 100 - i;
    }
    Pass(window.Model(), 1, readings);
    QApplication::processEvents();
    QStringList selected;
    for (const QModelIndex& row : window.View()->selectionModel()->selectedRows()) {
        selected << row.data(ReadingsModel::SensorKeyRole).toString();
    }
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"k33", "k34"}));
    EXPECT_EQ(scroll->value(), scrolled);

    const QStringList lines = window.SelectedRowsText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList cells = lines[0].split('\t');
    ASSERT_EQ(cells.size(), 6);                       // no sparkline column
    EXPECT_EQ(cells[1], QStringLiteral("Sensor 33")); // view order: 67 above 66
    EXPECT_EQ(cells[3], QStringLiteral("67 °C"));
    EXPECT_EQ(cells[5], QStringLiteral("ok"));
}

TEST(ReadingsWindow, ColumnLayoutIsRememberedBetweenRuns) {
    {
        ReadingsWindow window;
        window.show();
        window.View()->horizontalHeader()->moveSection(ReadingsModel::StatusColumn, 0);
        window.View()->setColumnWidth(ReadingsModel::ValueColumn, 133);
        window.close();
    }
    ReadingsWindow again;
    EXPECT_EQ(again.View()->horizontalHeader()->visualIndex(ReadingsModel::StatusColumn), 0);
    EXPECT_EQ(again.View()->columnWidth(ReadingsModel::ValueColumn), 133);
    again.View()->horizontalHeader()->reset();
    again.close();
    // Leave the default layout for the other tests.
    OpenAppSettings()->clear();
}

TEST(ReadingsWindow, AllColumnsFitBesideTheMainWindowOnALaptopScreen) {
    // The place the program gives the window on 1366x768: right of the main window (as wide as
    // its header lines make it, bare or with a window manager's frame), a tag window kept free.
    const QRect laptop(0, 0, 1366, 768);
    // What an older run kept: the first columns' widths, 870 pixels in all.
    QByteArray olderLayout;
    {
        QTableWidget older(1, ReadingsModel::ColumnCount);
        const int widths[] = {90, 150, 80, 110, 140, 170, 130};
        for (int column = 0; column < ReadingsModel::ColumnCount; ++column) {
            older.setColumnWidth(column, widths[column]);
        }
        olderLayout = older.horizontalHeader()->saveState();
    }
    struct Case {
        const char* what;
        int mainWidth;
        bool olderLayoutSaved;
        bool layoutOfThisVersionSaved;
    };
    const Case cases[] = {
        {"first run", 441, false, false},
        {"main window in a frame", 451, false, false},
        {"a layout kept by an older run", 441, true, false},
        {"a layout kept by this version", 441, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenAppSettings()->clear();
        if (c.olderLayoutSaved) {
            OpenAppSettings()->setValue(QStringLiteral("readingsWindow/columns"), olderLayout);
        }
        if (c.layoutOfThisVersionSaved) {
            ReadingsWindow first;
            first.SaveLayout();
        }
        ReadingsWindow window;
        Pass(window.Model(), 0,
             {Temperature("a", "Outdoor (a day per hour)", 8.0625),
              Failed(Temperature("b", "Coupler branch activity", 0), "no answer from the device"),
              Levels("c", {1, 1})});
        Pass(window.Model(), 1, {}, {HighAlarm("a", true, 31.25)});
        const QRect place = ReadingsWindowPlace(laptop, QRect(0, 0, c.mainWidth, 352),
                                                QSize(window.width(), laptop.height()),
                                                kClusterFormWidth + kWindowGap);
        window.setGeometry(place);
        window.show();
        QApplication::processEvents();

        const QTableView* view = window.View();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "wider than the window";
        const int room = view->viewport()->width();
        for (int column = 0; column < ReadingsModel::ColumnCount; ++column) {
            SCOPED_TRACE(column);
            EXPECT_FALSE(view->isColumnHidden(column));
            const int left = view->columnViewportPosition(column);
            EXPECT_GE(left, 0);
            EXPECT_LE(left + view->columnWidth(column), room);
            EXPECT_GE(view->columnWidth(column), 40);
        }
        // A time of day is never cut: it is what a person reads the column for.
        const int timeText = view->fontMetrics().horizontalAdvance(QStringLiteral("23:59:59"));
        EXPECT_LE(timeText + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2,
                  view->columnWidth(ReadingsModel::TimeColumn));
        // What does not fit is cut in the cell and whole in its tooltip.
        const QModelIndex status = window.Proxy()->index(1, ReadingsModel::StatusColumn);
        EXPECT_EQ(status.data(Qt::ToolTipRole).toString(),
                  QStringLiteral("no answer from the device"));
        window.close();
    }
    OpenAppSettings()->clear();
}

TEST(ReadingsWindow, TimeColumnShowsTheTimeOfDayForTodayAndTheDateOtherwise) {
    const QDate today(2026, 12, 16);
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"2026-12-16 12:17:48", "12:17:48"},
        {"2026-12-15 23:59:59", "2026-12-15"},
        {"2025-12-16 12:17:48", "2025-12-16"},
        {"", ""},
        {"12:17:48", "12:17:48"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadingTimeDelegate::ShortText(QString::fromLatin1(c.text), today),
                  QString::fromLatin1(c.shown))
            << c.text;
    }
}

TEST(ReadingsWindow, ActivatingARowOpensItsPlotWhichFollowsNewReadings) {
    ReadingsWindow window;
    Pass(window.Model(), 0, {Temperature("a", "Office", 20)});
    Pass(window.Model(), 1, {Failed(Temperature("a", "Office", 0), "no answer")});
    Pass(window.Model(), 2, {Temperature("a", "Office", 22)});
    PlotWindow* plot = window.OpenPlot(0);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(window.OpenPlot(0), plot) << "a second request raises the same plot";
    const auto lines = plot->DrawnLines();
    ASSERT_EQ(lines.size(), 2u); // broken by the failure
    EXPECT_EQ(lines[0].front().y(), 20);
    EXPECT_EQ(lines[1].front().y(), 22);
    Pass(window.Model(), 3, {Temperature("a", "Office", 23)});
    const auto live = plot->DrawnLines();
    ASSERT_EQ(live.size(), 2u);
    ASSERT_EQ(live[1].size(), 2u);
    EXPECT_EQ(live[1].back(), QPointF(double(kStartMs + 15000), 23));
    EXPECT_TRUE(plot->FiguresText().startsWith(QStringLiteral("min 20  max 23  mean 21.6667")))
        << plot->FiguresText().toStdString();
}

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

TEST(AlarmSettingsDialog, SavesTheTableAndRefusesBadCellsAndBrokenFiles) {
    const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/dialog";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/alarms.toml";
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
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.ErrorText().contains(QStringLiteral("Row 2, Low")));
    table->item(1, 2)->setText(QStringLiteral("5"));
    table->item(1, 3)->setText(QStringLiteral("1")); // high below low
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.ErrorText().contains(QStringLiteral("low limit must be below")));
    table->item(1, 3)->setText(QString());
    ASSERT_TRUE(dialog.Save()) << dialog.ErrorText().toStdString();
    const AlarmsFileResult loaded = LoadAlarmsFile(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.rules.size(), 3u);
    EXPECT_EQ(loaded.rules[0].high, 30);
    EXPECT_EQ(loaded.rules[0].hysteresis, 0.5);
    EXPECT_EQ(loaded.rules[1].low, 5);
    EXPECT_EQ(loaded.rules[2].noReadingSeconds, 60);

    std::ofstream(path, std::ios::binary) << "[[alarm]\n";
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.ErrorText().startsWith(QString::fromStdString(path + ":1:")))
        << dialog.ErrorText().toStdString();
    EXPECT_EQ(Slurp(path), "[[alarm]\n");
}
